DO $$
DECLARE
  _sql TEXT;
  rec RECORD;
BEGIN
  FOR rec IN
SELECT 'TRUNCATE ' || quote_ident(table_schema) || '.' || quote_ident(table_name) ||  ' CASCADE;' AS _sql2
 FROM information_schema.tables where table_name like '%\_chuan%' and table_type = 'BASE TABLE'
  LOOP
    EXECUTE   rec._sql2;
  END LOOP;
END
$$;
