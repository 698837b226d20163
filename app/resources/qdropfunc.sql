DO $$
DECLARE
  _sql TEXT;
  rec RECORD;
BEGIN
  FOR rec IN
  SELECT 'DROP FUNCTION ' || quote_ident(ns.nspname) || '.' || quote_ident(proname) || '(' ||
    oidvectortypes(proargtypes) || ') cascade;' AS _sql2
  FROM pg_proc
       INNER JOIN pg_namespace ns ON (pg_proc.pronamespace = ns.oid)
  WHERE ns.nspname = 'public'
        AND (prokind = 'f'
        OR prokind = 'w')
        AND proname <> 'drop_all_func'
        AND proname <> 'drop_all_triggers'
        AND (left(proname, 6) <> 'pldbg_')
        AND (left(proname, 8) <> 'plpgsql_')
  ORDER BY proname
  LOOP
    EXECUTE
      rec._sql2;
  END LOOP;
END
$$;
