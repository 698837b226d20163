DO $$
DECLARE
  _sql TEXT;
  rec RECORD;
BEGIN
  FOR rec IN
SELECT 'TRUNCATE ' || quote_ident(table_schema) || '.' || quote_ident(table_name) ||  ' CASCADE;' AS _sql2
 FROM information_schema.tables
 WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'
   AND right(table_name, 6) = '_chuan'
  LOOP
    EXECUTE   rec._sql2;
  END LOOP;
END
$$;
