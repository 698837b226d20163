#include "app/TargetStatements.h"

namespace kelm {

std::string DropFunctionsStatement() {
  // Names are quoted so that a function whose name needs quotes is dropped too.
  return "DO $$\r\n"
         "DECLARE\r\n"
         "  _sql TEXT;\r\n"
         "  rec RECORD;\r\n"
         "BEGIN\r\n"
         "  FOR rec IN\r\n"
         "  SELECT 'DROP FUNCTION ' || quote_ident(ns.nspname) || '.' || quote_ident(proname) || '(' ||\r\n"
         "    oidvectortypes(proargtypes) || ') cascade;' AS _sql2\r\n"
         "  FROM pg_proc\r\n"
         "       INNER JOIN pg_namespace ns ON (pg_proc.pronamespace = ns.oid)\r\n"
         "  WHERE ns.nspname = 'public'\r\n"
         "        AND (prokind = 'f'\r\n"
         "        OR prokind = 'w')\r\n"
         "        AND proname <> 'drop_all_func'\r\n"
         "        AND proname <> 'drop_all_triggers'\r\n"
         "        AND (left(proname, 6) <> 'pldbg_')\r\n"
         "        AND (left(proname, 8) <> 'plpgsql_')\r\n"
         "  ORDER BY proname\r\n"
         "  LOOP\r\n"
         "    EXECUTE\r\n"
         "      rec._sql2;\r\n"
         "  END LOOP;\r\n"
         "END\r\n"
         "$$;";
}

std::string ClearStagingStatement() {
  // Only the staging tables: "_" is no wildcard here, and the name is quoted, so a live
  // table such as "tieuchuan" keeps its rows.
  return "DO $$\r\n"
         "DECLARE\r\n"
         "  _sql TEXT;\r\n"
         "  rec RECORD;\r\n"
         "BEGIN\r\n"
         "  FOR rec IN\r\n"
         "SELECT 'TRUNCATE ' || quote_ident(table_schema) || '.' || quote_ident(table_name) || ' CASCADE;' AS _sql2\r\n"
         " FROM information_schema.tables\r\n"
         " WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'\r\n"
         "   AND right(table_name, 6) = '_chuan'\r\n"
         "  LOOP\r\n"
         "    EXECUTE   rec._sql2;\r\n"
         "  END LOOP;\r\n"
         "END\r\n"
         "$$;";
}

} // namespace kelm
