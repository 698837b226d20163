-- The design of the current database as the server renders it, one line per object, sorted.
-- Two databases whose lines are equal have the same design. Used by the convergence suite
-- and by scripts/corpus-converge.sh; column order is ignored (a column added later lands at
-- the end). Members of extensions are left out of every line but their extension's: the
-- extension, with its schema and version, stands for them. Comments, privileges (as the
-- effective access lists, an owner's own named "owner": owners are not compared), row
-- security and policies, enumeration labels in order, range types, aggregates, event
-- triggers, the column that owns a sequence, collations, casts, operator families with
-- their loose members, extended statistics, publications and the replica identity of
-- tables, text search dictionaries (with their options) and configurations (with their
-- mappings) are part of the design; so is foreign data (wrappers, servers, foreign tables,
-- and user mappings with their option values: this rendering is for tests only, as those
-- values may be passwords).
select line from (
 select 'schema ' || quote_ident(n.nspname) as line
   from pg_namespace n
  where n.nspname not in ('information_schema','pg_catalog','pg_toast')
    and n.nspname not like 'pg\_temp\_%' and n.nspname not like 'pg\_toast\_temp\_%'
    and not exists (select 1 from pg_depend e where e.classid = 'pg_namespace'::regclass and e.objid = n.oid and e.deptype = 'e')
 union all
 select 'extension ' || quote_ident(x.extname) || ' ' || quote_ident(n.nspname) || ' ' || x.extversion
   from pg_extension x join pg_namespace n on n.oid = x.extnamespace
 union all
 select 'table ' || quote_ident(n.nspname) || '.' || quote_ident(c.relname)
        || case when c.relpersistence = 'u' then ' unlogged' else '' end
        || coalesce(' with (' || (select string_agg(o, ', ' order by o) from unnest(c.reloptions) o) || ')', '')
        || coalesce(' partition by ' || pg_get_partkeydef(c.oid), '')
        || coalesce(' partition of ' || (select quote_ident(pn.nspname) || '.' || quote_ident(p.relname)
                                          from pg_inherits i join pg_class p on p.oid = i.inhparent
                                          join pg_namespace pn on pn.oid = p.relnamespace
                                         where i.inhrelid = c.oid and c.relispartition)
                    || ' ' || pg_get_expr(c.relpartbound, c.oid), '')
   from pg_class c join pg_namespace n on n.oid = c.relnamespace
  where c.relkind in ('r','p') and n.nspname not in ('information_schema','pg_catalog','pg_toast')
    and not exists (select 1 from pg_depend e where e.classid = 'pg_class'::regclass and e.objid = c.oid and e.deptype = 'e')
 union all
 select 'inherits ' || quote_ident(n.nspname) || '.' || quote_ident(c.relname)
        || ' from ' || quote_ident(pn.nspname) || '.' || quote_ident(p.relname)
   from pg_inherits i join pg_class c on c.oid = i.inhrelid
   join pg_namespace n on n.oid = c.relnamespace
   join pg_class p on p.oid = i.inhparent join pg_namespace pn on pn.oid = p.relnamespace
  where c.relkind in ('r','p') and not c.relispartition
    and n.nspname not in ('information_schema','pg_catalog','pg_toast')
 union all
 select case when c.relkind in ('r','p') then 'column ' else 'attribute ' end
        || quote_ident(n.nspname) || '.' || quote_ident(c.relname) || '.' || quote_ident(a.attname)
        || ' ' || format_type(a.atttypid, a.atttypmod)
        || case when a.attnotnull then ' not null' else '' end
        || coalesce(' default ' || pg_get_expr(ad.adbin, ad.adrelid), '')
        || case when a.attcollation <> t.typcollation
                then ' collate ' || a.attcollation::regcollation::text else '' end
        || case a.attidentity when 'a' then ' identity always' when 'd' then ' identity by default' else '' end
        || case when a.attgenerated = 's' then ' generated stored' else '' end
   from pg_class c join pg_namespace n on n.oid = c.relnamespace
   join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped
   join pg_type t on t.oid = a.atttypid
   left join pg_attrdef ad on ad.adrelid = a.attrelid and ad.adnum = a.attnum
  where c.relkind in ('r','p','c') and n.nspname not in ('information_schema','pg_catalog','pg_toast')
    and not exists (select 1 from pg_depend e where e.classid = 'pg_class'::regclass and e.objid = c.oid and e.deptype = 'e')
    and not exists (select 1 from pg_depend e where e.classid = 'pg_type'::regclass and e.objid = c.reltype and e.deptype = 'e')
 union all
 select 'domain ' || quote_ident(n.nspname) || '.' || quote_ident(t.typname)
        || ' ' || format_type(t.typbasetype, t.typtypmod)
        || case when t.typnotnull then ' not null' else '' end
        || coalesce(' default ' || pg_get_expr(t.typdefaultbin, 0), '')
        || case when t.typcollation <> b.typcollation
                then ' collate ' || t.typcollation::regcollation::text else '' end
   from pg_type t join pg_namespace n on n.oid = t.typnamespace
   join pg_type b on b.oid = t.typbasetype
  where t.typtype = 'd' and n.nspname not in ('information_schema','pg_catalog','pg_toast')
    and not exists (select 1 from pg_depend e where e.classid = 'pg_type'::regclass and e.objid = t.oid and e.deptype = 'e')
 union all
 select 'domain constraint ' || quote_ident(n.nspname) || '.' || quote_ident(t.typname)
        || ' ' || quote_ident(k.conname) || ' ' || pg_get_constraintdef(k.oid)
   from pg_type t join pg_namespace n on n.oid = t.typnamespace
   join pg_constraint k on k.contypid = t.oid
  where t.typtype = 'd' and n.nspname not in ('information_schema','pg_catalog','pg_toast')
    and not exists (select 1 from pg_depend e where e.classid = 'pg_type'::regclass and e.objid = t.oid and e.deptype = 'e')
 union all
 select 'type ' || quote_ident(n.nspname) || '.' || quote_ident(t.typname) || ' ' || t.typtype::text
   from pg_type t join pg_namespace n on n.oid = t.typnamespace
   left join pg_class c on c.oid = t.typrelid
  where n.nspname not in ('information_schema','pg_catalog','pg_toast')
    and ((t.typtype = 'b' and t.typelem = 0) or c.relkind = 'c' or t.typtype in ('e', 'r', 'm'))
    and not exists (select 1 from pg_depend e where e.classid = 'pg_type'::regclass and e.objid = t.oid and e.deptype = 'e')
 union all
 select 'constraint ' || quote_ident(n.nspname) || '.' || quote_ident(c.relname)
        || ' ' || quote_ident(k.conname) || ' ' || pg_get_constraintdef(k.oid)
   from pg_constraint k join pg_class c on c.oid = k.conrelid
   join pg_namespace n on n.oid = c.relnamespace
  where n.nspname not in ('information_schema','pg_catalog','pg_toast')
    and not exists (select 1 from pg_depend e where e.classid = 'pg_class'::regclass and e.objid = c.oid and e.deptype = 'e')
 union all
 select 'index ' || pg_get_indexdef(i.indexrelid) || case when i.indisvalid then '' else ' (invalid)' end
   from pg_index i join pg_class c on c.oid = i.indexrelid
   join pg_namespace n on n.oid = c.relnamespace
  where n.nspname not in ('information_schema','pg_catalog','pg_toast')
    and not exists (select 1 from pg_depend e where e.classid = 'pg_class'::regclass and e.objid = i.indrelid and e.deptype = 'e')
 union all
 select 'view ' || quote_ident(n.nspname) || '.' || quote_ident(c.relname)
        || coalesce(' with ' || array_to_string(c.reloptions, ','), '') || ' ' || pg_get_viewdef(c.oid)
   from pg_class c join pg_namespace n on n.oid = c.relnamespace
  where c.relkind = 'v' and n.nspname not in ('information_schema','pg_catalog','pg_toast')
    and not exists (select 1 from pg_depend e where e.classid = 'pg_class'::regclass and e.objid = c.oid and e.deptype = 'e')
 union all
 select 'materialized view ' || quote_ident(n.nspname) || '.' || quote_ident(c.relname)
        || case when c.relispopulated then ' with data ' else ' with no data ' end || pg_get_viewdef(c.oid)
   from pg_class c join pg_namespace n on n.oid = c.relnamespace
  where c.relkind = 'm' and n.nspname not in ('information_schema','pg_catalog','pg_toast')
    and not exists (select 1 from pg_depend e where e.classid = 'pg_class'::regclass and e.objid = c.oid and e.deptype = 'e')
 union all
 select 'rule ' || pg_get_ruledef(r.oid)
   from pg_rewrite r join pg_class c on c.oid = r.ev_class
   join pg_namespace n on n.oid = c.relnamespace
  where r.rulename <> '_RETURN' and n.nspname not in ('information_schema','pg_catalog','pg_toast')
    and not exists (select 1 from pg_depend e where e.classid = 'pg_class'::regclass and e.objid = c.oid and e.deptype = 'e')
 union all
 select 'routine ' || quote_ident(n.nspname) || '.' || quote_ident(p.proname)
        || '(' || pg_get_function_arguments(p.oid) || ') ' || p.prokind::text
        || coalesce(' returns ' || pg_get_function_result(p.oid), '')
        || ' ' || l.lanname || ' ' || p.provolatile::text
        || case when p.proisstrict then ' strict' else '' end
        || case when p.prosecdef then ' security definer' else '' end
        || case when p.proleakproof then ' leakproof' else '' end
        || ' parallel ' || p.proparallel::text || ' cost ' || p.procost || ' rows ' || p.prorows
        || coalesce(' set ' || array_to_string(p.proconfig, ', '), '')
        || ' body ' || md5(p.prosrc)
   from pg_proc p join pg_namespace n on n.oid = p.pronamespace
   join pg_language l on l.oid = p.prolang
  where n.nspname not in ('information_schema','pg_catalog','pg_toast') and l.lanname <> 'internal'
    and not exists (select 1 from pg_depend e where e.classid = 'pg_proc'::regclass and e.objid = p.oid and e.deptype = 'e')
 union all
 select 'trigger ' || quote_ident(n.nspname) || '.' || quote_ident(c.relname) || ' '
        || pg_get_triggerdef(t.oid)
   from pg_trigger t join pg_class c on c.oid = t.tgrelid
   join pg_namespace n on n.oid = c.relnamespace
  where not t.tgisinternal and n.nspname not in ('information_schema','pg_catalog','pg_toast')
    and not exists (select 1 from pg_depend e where e.classid = 'pg_class'::regclass and e.objid = c.oid and e.deptype = 'e')
 union all
 select 'sequence ' || quote_ident(q.schemaname) || '.' || quote_ident(q.sequencename)
        || ' start ' || q.start_value || ' min ' || q.min_value || ' max ' || q.max_value
        || ' increment ' || q.increment_by || ' cache ' || q.cache_size
        || case when q.cycle then ' cycle' else '' end
        || ' as ' || format_type(q.data_type, null)
        || coalesce((select ' owned by ' || quote_ident(tn.nspname) || '.' || quote_ident(t.relname) || '.' || quote_ident(a.attname)
                       from pg_depend o join pg_class t on t.oid = o.refobjid
                       join pg_namespace tn on tn.oid = t.relnamespace
                       join pg_attribute a on a.attrelid = o.refobjid and a.attnum = o.refobjsubid
                      where o.classid = 'pg_class'::regclass and o.refclassid = 'pg_class'::regclass
                        and o.objid = (quote_ident(q.schemaname) || '.' || quote_ident(q.sequencename))::regclass
                        and o.deptype = 'a' and o.refobjsubid > 0), '')
   from pg_sequences q
  where q.schemaname not in ('information_schema','pg_catalog','pg_toast')
    and not exists (select 1 from pg_depend e where e.classid = 'pg_class'::regclass and e.objid = (quote_ident(q.schemaname) || '.' || quote_ident(q.sequencename))::regclass and e.deptype = 'e')
 union all
 select 'conversion ' || quote_ident(n.nspname) || '.' || quote_ident(v.conname) || ' '
        || pg_encoding_to_char(v.conforencoding) || ' to ' || pg_encoding_to_char(v.contoencoding)
        || ' from ' || v.conproc::regprocedure::text
        || case when v.condefault then ' default' else '' end
   from pg_conversion v join pg_namespace n on n.oid = v.connamespace
  where n.nspname not in ('information_schema','pg_catalog','pg_toast')
    and not exists (select 1 from pg_depend e where e.classid = 'pg_conversion'::regclass and e.objid = v.oid and e.deptype = 'e')
 union all
 select 'operator ' || o.oid::regoperator::text || ' ' || o.oprcode::regprocedure::text
        || ' result ' || format_type(o.oprresult, null)
        || ' commutator ' || o.oprcom::regoperator::text
        || ' negator ' || o.oprnegate::regoperator::text
        || ' restrict ' || o.oprrest::regproc::text || ' join ' || o.oprjoin::regproc::text
        || case when o.oprcanhash then ' hashes' else '' end
        || case when o.oprcanmerge then ' merges' else '' end
   from pg_operator o join pg_namespace n on n.oid = o.oprnamespace
  where n.nspname not in ('information_schema','pg_catalog','pg_toast')
    and not exists (select 1 from pg_depend e where e.classid = 'pg_operator'::regclass and e.objid = o.oid and e.deptype = 'e')
 union all
 select 'operator class ' || quote_ident(n.nspname) || '.' || quote_ident(c.opcname)
        || ' ' || a.amname || ' for ' || format_type(c.opcintype, null)
        || ' family ' || (select quote_ident(fn.nspname) || '.' || quote_ident(f.opfname)
                            from pg_opfamily f join pg_namespace fn on fn.oid = f.opfnamespace where f.oid = c.opcfamily)
        || coalesce(' storage ' || format_type(nullif(c.opckeytype, 0), null), '')
        || case when c.opcdefault then ' default' else '' end
        || coalesce((select string_agg(' operator ' || m.amopstrategy || ' ' || m.amopopr::regoperator::text,
                                       '' order by m.amopstrategy)
                       from pg_amop m join pg_depend d on d.objid = m.oid
                        and d.classid = 'pg_amop'::regclass and d.refclassid = 'pg_opclass'::regclass
                      where d.refobjid = c.oid), '')
        || coalesce((select string_agg(' function ' || f.amprocnum || ' ' || f.amproc::regprocedure::text,
                                       '' order by f.amprocnum)
                       from pg_amproc f join pg_depend d on d.objid = f.oid
                        and d.classid = 'pg_amproc'::regclass and d.refclassid = 'pg_opclass'::regclass
                      where d.refobjid = c.oid), '')
   from pg_opclass c join pg_namespace n on n.oid = c.opcnamespace join pg_am a on a.oid = c.opcmethod
  where n.nspname not in ('information_schema','pg_catalog','pg_toast')
    and not exists (select 1 from pg_depend e where e.classid = 'pg_opclass'::regclass and e.objid = c.oid and e.deptype = 'e')
 union all
 select 'enum ' || quote_ident(n.nspname) || '.' || quote_ident(t.typname) || ' ('
        || coalesce((select string_agg(quote_literal(e.enumlabel), ', ' order by e.enumsortorder)
                       from pg_enum e where e.enumtypid = t.oid), '') || ')'
   from pg_type t join pg_namespace n on n.oid = t.typnamespace
  where t.typtype = 'e' and n.nspname not in ('information_schema','pg_catalog','pg_toast')
 union all
 select 'range ' || quote_ident(n.nspname) || '.' || quote_ident(t.typname)
        || ' subtype ' || format_type(r.rngsubtype, null)
        || ' opclass ' || (select quote_ident(o.opcname) from pg_opclass o where o.oid = r.rngsubopc)
        || coalesce(' collation ' || nullif(r.rngcollation, 0)::regcollation::text, '')
        || ' canonical ' || r.rngcanonical::regproc::text || ' diff ' || r.rngsubdiff::regproc::text
        || ' multirange ' || format_type(r.rngmultitypid, null)
   from pg_type t join pg_namespace n on n.oid = t.typnamespace join pg_range r on r.rngtypid = t.oid
  where n.nspname not in ('information_schema','pg_catalog','pg_toast')
 union all
 select 'aggregate ' || p.oid::regprocedure::text || ' ' || a.aggkind::text
        || ' sfunc ' || a.aggtransfn::regproc::text || ' stype ' || format_type(a.aggtranstype, null)
        || ' final ' || a.aggfinalfn::regproc::text || ' ' || a.aggfinalmodify::text
        || case when a.aggfinalextra then ' extra' else '' end
        || ' combine ' || a.aggcombinefn::regproc::text
        || ' serial ' || a.aggserialfn::regproc::text || ' deserial ' || a.aggdeserialfn::regproc::text
        || coalesce(' init ' || quote_literal(a.agginitval), '')
        || ' msfunc ' || a.aggmtransfn::regproc::text || ' minvfunc ' || a.aggminvtransfn::regproc::text
        || coalesce(' mstype ' || format_type(nullif(a.aggmtranstype, 0), null), '')
        || coalesce(' minit ' || quote_literal(a.aggminitval), '')
        || ' sortop ' || a.aggsortop::regoperator::text || ' parallel ' || p.proparallel::text
   from pg_aggregate a join pg_proc p on p.oid = a.aggfnoid join pg_namespace n on n.oid = p.pronamespace
  where n.nspname not in ('information_schema','pg_catalog','pg_toast')
 union all
 select 'event trigger ' || quote_ident(e.evtname) || ' on ' || e.evtevent
        || ' execute ' || e.evtfoid::regproc::text || ' enabled ' || e.evtenabled::text
        || coalesce(' tags ' || array_to_string(e.evttags, ', '), '')
   from pg_event_trigger e
 union all
 select 'row security ' || quote_ident(n.nspname) || '.' || quote_ident(c.relname)
        || case when c.relrowsecurity then ' enabled' else '' end
        || case when c.relforcerowsecurity then ' forced' else '' end
   from pg_class c join pg_namespace n on n.oid = c.relnamespace
  where (c.relrowsecurity or c.relforcerowsecurity) and n.nspname not in ('information_schema','pg_catalog','pg_toast')
 union all
 select 'policy ' || quote_ident(n.nspname) || '.' || quote_ident(c.relname) || ' ' || quote_ident(p.polname)
        || ' for ' || p.polcmd::text || case when p.polpermissive then ' permissive' else ' restrictive' end
        || ' to ' || (select string_agg(case when r = 0 then 'public' else quote_ident(pg_get_userbyid(r)) end,
                                        ', ' order by 1) from unnest(p.polroles) r)
        || coalesce(' using ' || pg_get_expr(p.polqual, p.polrelid), '')
        || coalesce(' with check ' || pg_get_expr(p.polwithcheck, p.polrelid), '')
   from pg_policy p join pg_class c on c.oid = p.polrelid join pg_namespace n on n.oid = c.relnamespace
  where n.nspname not in ('information_schema','pg_catalog','pg_toast')
 union all
 select 'comment ' || pg_describe_object(d.classoid, d.objoid, d.objsubid) || ' ' || d.description
   from pg_description d
  where d.objoid >= 16384
 union all
 select 'privilege ' || x.kind || ' ' || x.obj || ' '
        || case when e.grantee = 0 then 'PUBLIC' when e.grantee = x.owner then 'owner'
                else quote_ident(pg_get_userbyid(e.grantee)) end
        || ' ' || e.privilege_type || case when e.is_grantable then ' grantable' else '' end
   from (select 'relation' as kind, quote_ident(n.nspname) || '.' || quote_ident(c.relname) as obj,
                coalesce(c.relacl, acldefault(case when c.relkind = 'S' then 's' else 'r' end::"char", c.relowner)) as acl,
                c.relowner as owner
           from pg_class c join pg_namespace n on n.oid = c.relnamespace
          where c.relkind in ('r', 'p', 'v', 'm', 'f', 'S') and n.nspname not in ('information_schema','pg_catalog','pg_toast')
         union all
         select 'column', quote_ident(n.nspname) || '.' || quote_ident(c.relname) || '.' || quote_ident(a.attname),
                a.attacl, c.relowner
           from pg_attribute a join pg_class c on c.oid = a.attrelid join pg_namespace n on n.oid = c.relnamespace
          where a.attacl is not null and a.attnum > 0 and not a.attisdropped and n.nspname not in ('information_schema','pg_catalog','pg_toast')
         union all
         select 'schema', quote_ident(n.nspname), coalesce(n.nspacl, acldefault('n', n.nspowner)), n.nspowner
           from pg_namespace n
          where n.nspname not in ('information_schema','pg_catalog','pg_toast') and n.nspname not like 'pg\_temp\_%' and n.nspname not like 'pg\_toast\_temp\_%'
         union all
         select 'routine', p.oid::regprocedure::text, coalesce(p.proacl, acldefault('f', p.proowner)), p.proowner
           from pg_proc p join pg_namespace n on n.oid = p.pronamespace
          where n.nspname not in ('information_schema','pg_catalog','pg_toast')
         union all
         select 'type', format_type(t.oid, null), coalesce(t.typacl, acldefault('T', t.typowner)), t.typowner
           from pg_type t join pg_namespace n on n.oid = t.typnamespace left join pg_class c on c.oid = t.typrelid
          where t.typcategory <> 'A' and (t.typrelid = 0 or c.relkind = 'c') and n.nspname not in ('information_schema','pg_catalog','pg_toast')
         union all
         select 'default', pg_get_userbyid(d.defaclrole) || ' ' || coalesce(quote_ident(n.nspname), '-')
                || ' ' || d.defaclobjtype::text, d.defaclacl, d.defaclrole
           from pg_default_acl d left join pg_namespace n on n.oid = d.defaclnamespace) x
   cross join lateral aclexplode(x.acl) e
 union all
 select 'foreign data wrapper ' || quote_ident(w.fdwname) || ' handler ' || w.fdwhandler::regproc::text
        || ' validator ' || w.fdwvalidator::regproc::text
        || coalesce(' options ' || (select string_agg(o, ', ' order by o) from unnest(w.fdwoptions) o), '')
   from pg_foreign_data_wrapper w
  where not exists (select 1 from pg_depend e where e.classid = 'pg_foreign_data_wrapper'::regclass and e.objid = w.oid and e.deptype = 'e')
 union all
 select 'server ' || quote_ident(s.srvname) || ' wrapper ' || quote_ident(w.fdwname)
        || coalesce(' type ' || quote_literal(s.srvtype), '') || coalesce(' version ' || quote_literal(s.srvversion), '')
        || coalesce(' options ' || (select string_agg(o, ', ' order by o) from unnest(s.srvoptions) o), '')
   from pg_foreign_server s join pg_foreign_data_wrapper w on w.oid = s.srvfdw
  where not exists (select 1 from pg_depend e where e.classid = 'pg_foreign_server'::regclass and e.objid = s.oid and e.deptype = 'e')
 union all
 select 'user mapping ' || quote_ident(u.usename) || ' server ' || quote_ident(u.srvname)
        || coalesce(' options ' || (select string_agg(o, ', ' order by o) from unnest(u.umoptions) o), '')
   from pg_user_mappings u
 union all
 select 'foreign table ' || quote_ident(n.nspname) || '.' || quote_ident(c.relname) || ' server ' || quote_ident(s.srvname)
        || coalesce(' options ' || (select string_agg(o, ', ' order by o) from unnest(ft.ftoptions) o), '')
        || ' (' || coalesce((select string_agg(quote_ident(a.attname) || ' ' || format_type(a.atttypid, a.atttypmod)
                          || coalesce(' options ' || (select string_agg(o, ', ' order by o) from unnest(a.attfdwoptions) o), '')
                          || case when a.attnotnull then ' not null' else '' end
                          || case when a.attcollation <> t.typcollation then ' collate ' || a.attcollation::regcollation::text else '' end
                          || coalesce(' default ' || pg_get_expr(ad.adbin, ad.adrelid), ''), ', ' order by a.attname)
                     from pg_attribute a join pg_type t on t.oid = a.atttypid
                     left join pg_attrdef ad on ad.adrelid = a.attrelid and ad.adnum = a.attnum
                    where a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped), '')
        || coalesce(' checks ' || (select string_agg(quote_ident(k.conname) || ' ' || pg_get_constraintdef(k.oid), ', ' order by k.conname)
                                     from pg_constraint k where k.conrelid = c.oid and k.contype = 'c'), '') || ')'
   from pg_foreign_table ft join pg_class c on c.oid = ft.ftrelid join pg_namespace n on n.oid = c.relnamespace
   join pg_foreign_server s on s.oid = ft.ftserver
  where not exists (select 1 from pg_depend e where e.classid = 'pg_class'::regclass and e.objid = c.oid and e.deptype = 'e')
 union all
 select 'collation ' || quote_ident(n.nspname) || '.' || quote_ident(c.collname) || ' ' || c.collprovider::text
        || case when c.collisdeterministic then '' else ' nondeterministic' end
        || coalesce(' collate ' || c.collcollate, '') || coalesce(' ctype ' || c.collctype, '')
        || coalesce(' locale ' || coalesce(to_jsonb(c) ->> 'colllocale', to_jsonb(c) ->> 'colliculocale'), '')
        || coalesce(' rules ' || (to_jsonb(c) ->> 'collicurules'), '')
   from pg_collation c join pg_namespace n on n.oid = c.collnamespace
  where c.oid >= 16384 and n.nspname not in ('information_schema','pg_catalog','pg_toast')
    and not exists (select 1 from pg_depend e where e.classid = 'pg_collation'::regclass and e.objid = c.oid and e.deptype = 'e')
 union all
 select 'cast ' || format_type(c.castsource, null) || ' as ' || format_type(c.casttarget, null)
        || ' ' || c.castmethod::text || coalesce(' ' || nullif(c.castfunc, 0)::regprocedure::text, '')
        || ' ' || c.castcontext::text
   from pg_cast c
  where c.oid >= 16384
    and not exists (select 1 from pg_depend e where e.classid = 'pg_cast'::regclass and e.objid = c.oid and e.deptype in ('e', 'i'))
 union all
 select 'operator family ' || quote_ident(n.nspname) || '.' || quote_ident(f.opfname) || ' ' || a.amname
        || coalesce((select string_agg(' operator ' || m.amopstrategy || ' (' || format_type(m.amoplefttype, null) || ', '
                                       || format_type(m.amoprighttype, null) || ') ' || m.amopopr::regoperator::text
                                       || coalesce(' order by ' || (select quote_ident(sf.opfname) from pg_opfamily sf
                                                                     where sf.oid = m.amopsortfamily), ''),
                                       '' order by m.amopstrategy, format_type(m.amoplefttype, null), format_type(m.amoprighttype, null))
                       from pg_amop m
                      where m.amopfamily = f.oid
                        and not exists (select 1 from pg_depend d where d.classid = 'pg_amop'::regclass and d.objid = m.oid
                                           and d.refclassid = 'pg_opclass'::regclass)), '')
        || coalesce((select string_agg(' function ' || m.amprocnum || ' (' || format_type(m.amproclefttype, null) || ', '
                                       || format_type(m.amprocrighttype, null) || ') ' || m.amproc::regprocedure::text,
                                       '' order by m.amprocnum, format_type(m.amproclefttype, null), format_type(m.amprocrighttype, null))
                       from pg_amproc m
                      where m.amprocfamily = f.oid
                        and not exists (select 1 from pg_depend d where d.classid = 'pg_amproc'::regclass and d.objid = m.oid
                                           and d.refclassid = 'pg_opclass'::regclass)), '')
   from pg_opfamily f join pg_namespace n on n.oid = f.opfnamespace join pg_am a on a.oid = f.opfmethod
  where n.nspname not in ('information_schema','pg_catalog','pg_toast')
    and not exists (select 1 from pg_depend e where e.classid = 'pg_opfamily'::regclass and e.objid = f.oid and e.deptype = 'e')
 union all
 select 'statistics ' || pg_get_statisticsobjdef(s.oid) || ' target ' || coalesce(s.stxstattarget, -1)
   from pg_statistic_ext s join pg_namespace n on n.oid = s.stxnamespace
  where n.nspname not in ('information_schema','pg_catalog','pg_toast')
    and not exists (select 1 from pg_depend e where e.classid = 'pg_statistic_ext'::regclass and e.objid = s.oid and e.deptype = 'e')
 union all
 select 'publication ' || quote_ident(p.pubname) || case when p.puballtables then ' all tables' else '' end
        || ' publish' || case when p.pubinsert then ' insert' else '' end || case when p.pubupdate then ' update' else '' end
        || case when p.pubdelete then ' delete' else '' end || case when p.pubtruncate then ' truncate' else '' end
        || case when p.pubviaroot then ' via root' else '' end
        || coalesce((select string_agg(' table ' || r.prrelid::regclass::text
                                       || coalesce(' (' || (select string_agg(quote_ident(a.attname), ', ' order by a.attnum)
                                                             from pg_attribute a
                                                            where a.attrelid = r.prrelid and a.attnum = any(r.prattrs)) || ')', '')
                                       || coalesce(' where ' || pg_get_expr(r.prqual, r.prrelid), ''),
                                       '' order by r.prrelid::regclass::text)
                       from pg_publication_rel r where r.prpubid = p.oid), '')
        || coalesce((select string_agg(' schema ' || quote_ident(sn.nspname), '' order by sn.nspname)
                       from pg_publication_namespace pn join pg_namespace sn on sn.oid = pn.pnnspid
                      where pn.pnpubid = p.oid), '')
   from pg_publication p
 union all
 select 'replica identity ' || quote_ident(n.nspname) || '.' || quote_ident(c.relname) || ' ' || c.relreplident::text
        || coalesce(' ' || (select quote_ident(ic.relname) from pg_index i join pg_class ic on ic.oid = i.indexrelid
                             where i.indrelid = c.oid and i.indisreplident), '')
   from pg_class c join pg_namespace n on n.oid = c.relnamespace
  where c.relkind in ('r','p') and c.relreplident <> 'd' and n.nspname not in ('information_schema','pg_catalog','pg_toast')
    and not exists (select 1 from pg_depend e where e.classid = 'pg_class'::regclass and e.objid = c.oid and e.deptype = 'e')
 union all
 select 'text search dictionary ' || quote_ident(n.nspname) || '.' || quote_ident(d.dictname)
        || ' template ' || quote_ident(tn.nspname) || '.' || quote_ident(t.tmplname)
        || coalesce(' (' || d.dictinitoption || ')', '')
   from pg_ts_dict d join pg_namespace n on n.oid = d.dictnamespace
   join pg_ts_template t on t.oid = d.dicttemplate join pg_namespace tn on tn.oid = t.tmplnamespace
  where d.oid >= 16384 and n.nspname not in ('information_schema','pg_catalog','pg_toast')
    and not exists (select 1 from pg_depend e where e.classid = 'pg_ts_dict'::regclass and e.objid = d.oid and e.deptype = 'e')
 union all
 select 'text search configuration ' || quote_ident(n.nspname) || '.' || quote_ident(c.cfgname)
        || ' parser ' || quote_ident(pn.nspname) || '.' || quote_ident(p.prsname)
        || coalesce((select string_agg(' ' || tt.alias || ' ' || (select string_agg(quote_ident(dn.nspname) || '.' || quote_ident(md.dictname), ',' order by m.mapseqno)
                                                                      from pg_ts_config_map m join pg_ts_dict md on md.oid = m.mapdict
                                                                      join pg_namespace dn on dn.oid = md.dictnamespace
                                                                     where m.mapcfg = c.oid and m.maptokentype = tt.tokid),
                                       '' order by tt.tokid)
                       from ts_token_type(c.cfgparser) tt
                      where exists (select 1 from pg_ts_config_map m where m.mapcfg = c.oid and m.maptokentype = tt.tokid)), '')
   from pg_ts_config c join pg_namespace n on n.oid = c.cfgnamespace
   join pg_ts_parser p on p.oid = c.cfgparser join pg_namespace pn on pn.oid = p.prsnamespace
  where c.oid >= 16384 and n.nspname not in ('information_schema','pg_catalog','pg_toast')
    and not exists (select 1 from pg_depend e where e.classid = 'pg_ts_config'::regclass and e.objid = c.oid and e.deptype = 'e')
) x order by line collate "C";
