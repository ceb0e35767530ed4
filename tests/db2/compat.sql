-- DB2 face of the test database. Loaded by server.sh as the cluster's superuser into a
-- freshly created "SAMPLE", so it only ever runs once per database.
--
-- Where things live, and why:
--   pg_catalog  DB2's built-in types and functions (BLOB, CLOB, DOUBLE, TIMESTAMP_FORMAT
--               ...). DB2 resolves built-ins whatever CURRENT SCHEMA is; pg_catalog is the
--               one schema PostgreSQL always searches, so they keep working when a test or
--               the product qualifies names or changes the search path.
--   sysibm,     DB2's catalogue, reachable only qualified (as in DB2), readable by
--   syscat      everyone and writable by no one but the superuser, except
--               sysibm.sysversions, which tests rewrite to fake other server versions.
--   db2compat   bookkeeping the catalogue views and the event trigger need, hidden from
--               SYSSCHEMATA. Its tables are the superuser's alone; everyone may use the
--               schema because the length checks on users' tables call a function in it,
--               and PostgreSQL looks that name up again as the user when ALTER COLUMN
--               TYPE rebuilds the check.

\set ON_ERROR_STOP on
set client_min_messages = warning;

create schema db2compat;
create schema sysibm;
create schema syscat;
grant usage on schema sysibm, syscat, db2compat to public;

------------------------------------------------------------------------------------------
-- Names.
--
-- DB2 folds an unquoted identifier to upper case and keeps a quoted one exactly, so
-- create table items (id int) makes ITEMS / ID and create table "items" ("id" int) makes
-- items / id. PostgreSQL folds unquoted identifiers to lower case, and once stored the two
-- look the same. The catalogue views must tell them apart: the product looks up what it
-- created by the name it wrote, and tests written unquoted expect upper case.
--
-- So the ddl_command_end trigger reads the text of the statement (current_query()) with a
-- small tokenizer and a parser that knows where CREATE TABLE / VIEW / INDEX / SCHEMA and
-- ALTER TABLE / VIEW / INDEX / SCHEMA (ADD, RENAME) write the name of a schema, table,
-- view, column, index or constraint. Each name it finds is matched to the object the
-- command touched (same name as PostgreSQL stored it, same table), and a name that was
-- written quoted is remembered in db2compat.quoted_name. The views show a name as it is
-- when it was remembered quoted or holds anything but lower case (only quoting gets an
-- upper-case letter into PostgreSQL), and in upper case otherwise.
--
-- Limits:
--  * Names the parser cannot see fall back to "all lower case means unquoted": objects
--    made by DDL inside a function or DO block (current_query() holds the outer text),
--    view columns that come through "*" or an expression, names written as U&"...",
--    and ALTER TABLE ... RENAME applied to an index. One query text holding several
--    statements that write the same name for the same object, once quoted and once not,
--    leaves either spelling. A dollar-quoted body holding an unbalanced quote can hide
--    the statements after it.
--  * Only ASCII letters fold, in both directions, as PostgreSQL folds them; DB2 would
--    also fold other letters of an unquoted name (café to CAFÉ).
--  * A row is trusted only while the object still has the name it was remembered with,
--    so a rename the parser missed falls back to the rule above instead of lying.
--  * Only these views know: ODBC's catalogue functions (SQLTables, SQLColumns) are
--    answered by the driver from PostgreSQL's own catalogue, where an unquoted name is
--    in lower case. Names written quoted, as the program writes them, agree both ways.
--  * PostgreSQL keeps 63 bytes of an identifier and DB2 128: a table, view, column,
--    index, constraint or schema whose written name is longer is refused (SQLSTATE
--    42622) instead of being created under a cut name. Longer names in other places
--    (a query) are still cut silently by PostgreSQL.
------------------------------------------------------------------------------------------
create table db2compat.quoted_name (
  classid  oid     not null,  -- pg_class (relations, and columns by number), pg_constraint, pg_namespace
  objid    oid     not null,
  objsubid integer not null,  -- the column's number; 0 for the object itself
  name     name    not null,  -- as PostgreSQL stored it then
  primary key (classid, objid, objsubid)
);

create function db2compat.db2_name(n name, quoted boolean) returns varchar(128)
  language sql immutable strict parallel safe
  as $$ select (case when quoted or n::text <> lower(n::text) then n::text else upper(n::text) end)::varchar(128) $$;

-- Role names are never quoted here.
create function db2compat.db2_name(n name) returns varchar(128)
  language sql immutable strict parallel safe
  as $$ select (case when n::text <> lower(n::text) then n::text else upper(n::text) end)::varchar(128) $$;

-- An identifier as PostgreSQL stores it: cut to 63 bytes, never inside a character.
create function db2compat.stored_name(written text) returns name
  language sql immutable strict parallel safe
  as $$ select written::name $$;

-- The statement text as tokens, each a kind letter and its text: w a bare word (folded as
-- PostgreSQL folds it), q a quoted identifier (unescaped), l a literal, d a dollar-quote
-- tag, p anything else. Comments are left out.
create function db2compat.sql_tokens(statement text) returns text[]
  language sql immutable strict parallel safe
  as $fn$
  select coalesce(array_agg(case
           when t ~ '^"' and length(t) > 1 then 'q' || replace(substr(t, 2, length(t) - 2), '""', '"')
           when t ~ '^\$([A-Za-z_][A-Za-z_0-9]*)?\$$' then 'd' || t
           when t ~ '^([A-Za-z_]|[^\x01-\x7f])' and t !~ '^[EeBbXxNn]''' then
             'w' || translate(t, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')
           when t ~ '^[''0-9$]' or t ~ '^[EeBbXxNn]''' or t ~ '^\.[0-9]' then 'l'
           else 'p' || t end order by n), '{}')
    from regexp_matches(statement,
           '(/\*([^*]|\*+[^*/])*\*+/|--[^\n]*'
           '|[EeBbXxNn]?''([^'']|'''')*''|[Ee]''([^''\\]|\\.|'''')*'''
           '|"([^"]|"")*"|\$([A-Za-z_][A-Za-z_0-9]*)?\$|\$[0-9]+'
           '|[0-9]+(\.[0-9]*)?([Ee][-+]?[0-9]+)?|\.[0-9]+([Ee][-+]?[0-9]+)?'
           '|([A-Za-z_]|[^\x01-\x7f])([A-Za-z_0-9]|[^\x01-\x7f])*|::|[^[:space:]])', 'g')
         with ordinality as m(g, n),
         lateral (select g[1] as t) x
   where t !~ '^(/\*|--)'
$fn$;

create function db2compat.is_ident(token text) returns boolean
  language sql immutable parallel safe
  as $$ select coalesce(left(token, 1) in ('w', 'q'), false) $$;

-- The position of the parenthesis closing the one at "open", or past the end.
create function db2compat.closing(tokens text[], open integer) returns integer
  language plpgsql immutable strict parallel safe
  as $$
declare
  depth integer := 0;
  i integer := open;
begin
  while i <= cardinality(tokens) loop
    if tokens[i] = 'p(' then
      depth := depth + 1;
    elsif tokens[i] = 'p)' then
      depth := depth - 1;
      if depth = 0 then
        return i;
      end if;
    end if;
    i := i + 1;
  end loop;
  return i;
end $$;

-- The items of tokens[first..last] separated by commas outside parentheses.
create function db2compat.list_items(tokens text[], first integer, last integer)
  returns table (item_first integer, item_last integer)
  language plpgsql immutable strict parallel safe
  as $$
declare
  depth integer := 0;
  start integer := first;
  i integer := first;
begin
  while i <= last loop
    if tokens[i] = 'p(' then
      depth := depth + 1;
    elsif tokens[i] = 'p)' then
      depth := depth - 1;
    elsif tokens[i] = 'p,' and depth = 0 then
      item_first := start;
      item_last := i - 1;
      return next;
      start := i + 1;
    end if;
    i := i + 1;
  end loop;
  if start <= last then
    item_first := start;
    item_last := last;
    return next;
  end if;
end $$;

-- The first position from "first" on, outside parentheses, holding one of "wanted".
create function db2compat.find_token(tokens text[], first integer, wanted text[]) returns integer
  language plpgsql immutable strict parallel safe
  as $$
declare
  depth integer := 0;
  i integer := first;
begin
  while i <= cardinality(tokens) loop
    if tokens[i] = 'p(' then
      depth := depth + 1;
    elsif tokens[i] = 'p)' then
      depth := depth - 1;
    elsif depth = 0 and tokens[i] = any(wanted) then
      return i;
    end if;
    i := i + 1;
  end loop;
  return null;
end $$;

-- The names one statement (as tokens) writes, with the table (schema may be null) they
-- belong to. "what" is schema, table, view, column, index or constraint; "name" is the
-- name as written after folding, before PostgreSQL cuts it.
create function db2compat.statement_names(s text[])
  returns table (what text, rel_schema text, rel_name text, name text, quoted boolean)
  language plpgsql immutable strict parallel safe
  as $$
declare
  k integer := 2;
  kind text;
  tab_schema text;
  tab_name text;
  tab_quoted boolean;
  item record;
  a integer;
  b integer;
  x integer;
  stop integer;
  has_list boolean := false;
begin
  if s[1] = 'wcreate' then
    while s[k] in ('wor', 'wreplace', 'wglobal', 'wlocal', 'wtemp', 'wtemporary', 'wunlogged',
                   'wunique', 'wrecursive', 'wmaterialized') loop
      k := k + 1;
    end loop;
    kind := substr(s[k], 2);
    k := k + 1;
    if kind = 'index' then
      if s[k] = 'wconcurrently' then k := k + 1; end if;
      if s[k] = 'wif' then k := k + 3; end if;
      if s[k] = 'won' or not db2compat.is_ident(s[k]) then
        return;  -- PostgreSQL names it
      end if;
      a := k;
      x := db2compat.find_token(s, k, '{won}');
      if x is null then return; end if;
      k := x + 1;
      if s[k] = 'wonly' then k := k + 1; end if;
      tab_name := substr(s[k], 2);
      while s[k + 1] = 'p.' and db2compat.is_ident(s[k + 2]) loop
        tab_schema := tab_name;
        k := k + 2;
        tab_name := substr(s[k], 2);
      end loop;
      return query select 'index', tab_schema, tab_name, substr(s[a], 2), left(s[a], 1) = 'q';
      return;
    elsif kind = 'schema' then
      if s[k] = 'wif' then k := k + 3; end if;
      if s[k] = 'wauthorization' then k := k + 1; end if;
      if db2compat.is_ident(s[k]) then
        return query select 'schema', null::text, null::text, substr(s[k], 2), left(s[k], 1) = 'q';
      end if;
      return;
    elsif kind not in ('table', 'view') then
      return;
    end if;
    if s[k] = 'wif' then k := k + 3; end if;
  elsif s[1] = 'walter' then
    if s[k] = 'wmaterialized' then
      k := k + 1;
    end if;
    kind := substr(s[k], 2);
    k := k + 1;
    if kind not in ('table', 'view', 'index', 'schema') then
      return;
    end if;
    if s[k] = 'wif' then k := k + 2; end if;
    if s[k] = 'wonly' then k := k + 1; end if;
  else
    return;
  end if;

  -- The object's (qualified) name.
  if not db2compat.is_ident(s[k]) then
    return;
  end if;
  tab_name := substr(s[k], 2);
  tab_quoted := left(s[k], 1) = 'q';
  while s[k + 1] = 'p.' and db2compat.is_ident(s[k + 2]) loop
    tab_schema := tab_name;
    k := k + 2;
    tab_name := substr(s[k], 2);
    tab_quoted := left(s[k], 1) = 'q';
  end loop;
  k := k + 1;
  if s[k] = 'p*' then k := k + 1; end if;

  if s[1] = 'wcreate' then
    return query select kind, tab_schema, tab_name, tab_name, tab_quoted;
    -- Columns and constraints in parentheses; a view's list holds column names only.
    if s[k] = 'p(' then
      has_list := true;
      stop := db2compat.closing(s, k);
      for item in select * from db2compat.list_items(s, k + 1, stop - 1) loop
        a := item.item_first;
        b := item.item_last;
        if s[a] = 'wconstraint' then
          if db2compat.is_ident(s[a + 1]) then
            return query select 'constraint', tab_schema, tab_name, substr(s[a + 1], 2), left(s[a + 1], 1) = 'q';
          end if;
        elsif s[a] in ('wprimary', 'wunique', 'wforeign', 'wcheck', 'wlike')
              or (s[a] = 'wexclude' and s[a + 1] in ('wusing', 'p(')) then
          null;
        elsif db2compat.is_ident(s[a]) then
          return query select 'column', tab_schema, tab_name, substr(s[a], 2), left(s[a], 1) = 'q';
          x := a + 1;
          loop
            x := db2compat.find_token(s[1:b], x, '{wconstraint}');
            exit when x is null;
            if db2compat.is_ident(s[x + 1]) then
              return query select 'constraint', tab_schema, tab_name, substr(s[x + 1], 2), left(s[x + 1], 1) = 'q';
            end if;
            x := x + 1;
          end loop;
        end if;
      end loop;
      k := stop + 1;
    end if;
    -- CREATE TABLE ... AS / CREATE VIEW ... AS without a column list: the names of the
    -- first select list.
    if not has_list then
      x := db2compat.find_token(s, k, '{wselect}');
      if x is null then
        return;
      end if;
      k := x + 1;
      if s[k] = 'wdistinct' then
        k := k + 1;
        if s[k] = 'won' and s[k + 1] = 'p(' then
          k := db2compat.closing(s, k + 1) + 1;
        end if;
      elsif s[k] = 'wall' then
        k := k + 1;
      end if;
      stop := coalesce(db2compat.find_token(s, k, '{wfrom,winto,wwhere,wgroup,whaving,worder,wlimit,'
                                                  'woffset,wunion,wintersect,wexcept,wwindow,wfetch,wfor}'),
                       cardinality(s) + 1);
      for item in select * from db2compat.list_items(s, k, stop - 1) loop
        a := item.item_first;
        b := item.item_last;
        if not db2compat.is_ident(s[b]) then
          continue;
        end if;
        -- expr AS name, expr name, or a column reference such as t."c".
        if b > a and (s[b - 1] = 'was' or s[b - 1] = 'p)' or left(s[b - 1], 1) in ('w', 'q', 'l')) then
          return query select 'column', tab_schema, tab_name, substr(s[b], 2), left(s[b], 1) = 'q';
        elsif b = a or (s[b - 1] = 'p.' and db2compat.is_ident(s[b - 2])) then
          return query select 'column', tab_schema, tab_name, substr(s[b], 2), left(s[b], 1) = 'q';
        end if;
      end loop;
    end if;
    return;
  end if;

  -- ALTER: each action.
  for item in select * from db2compat.list_items(s, k, cardinality(s)) loop
    a := item.item_first;
    b := item.item_last;
    if s[a] = 'wrename' then
      if s[a + 1] = 'wto' and db2compat.is_ident(s[a + 2]) then
        -- A renamed table is found by its new name; an index or schema by its own.
        return query select kind, case when kind in ('table', 'view') then tab_schema end,
                            case when kind in ('table', 'view') then substr(s[a + 2], 2) end,
                            substr(s[a + 2], 2), left(s[a + 2], 1) = 'q';
      elsif s[a + 1] = 'wconstraint' and s[a + 3] = 'wto' and db2compat.is_ident(s[a + 4]) then
        return query select 'constraint', tab_schema, tab_name, substr(s[a + 4], 2), left(s[a + 4], 1) = 'q';
      else
        x := a + 1;
        if s[x] = 'wcolumn' then x := x + 1; end if;
        if s[x + 1] = 'wto' and db2compat.is_ident(s[x + 2]) then
          return query select 'column', tab_schema, tab_name, substr(s[x + 2], 2), left(s[x + 2], 1) = 'q';
        end if;
      end if;
    elsif s[a] = 'wadd' and kind = 'table' then
      x := a + 1;
      if s[x] = 'wconstraint' then
        if db2compat.is_ident(s[x + 1]) then
          return query select 'constraint', tab_schema, tab_name, substr(s[x + 1], 2), left(s[x + 1], 1) = 'q';
        end if;
      elsif s[x] not in ('wprimary', 'wunique', 'wforeign', 'wcheck', 'wexclude') then
        if s[x] = 'wcolumn' then x := x + 1; end if;
        if s[x] = 'wif' then x := x + 3; end if;
        if db2compat.is_ident(s[x]) then
          return query select 'column', tab_schema, tab_name, substr(s[x], 2), left(s[x], 1) = 'q';
          loop
            x := db2compat.find_token(s[1:b], x + 1, '{wconstraint}');
            exit when x is null;
            if db2compat.is_ident(s[x + 1]) then
              return query select 'constraint', tab_schema, tab_name, substr(s[x + 1], 2), left(s[x + 1], 1) = 'q';
            end if;
          end loop;
        end if;
      end if;
    end if;
  end loop;
end $$;

-- The names every statement of a query text writes. Dollar-quoted bodies are skipped, and
-- the text is cut into statements at semicolons outside them.
create function db2compat.written_names(query text)
  returns table (what text, rel_schema text, rel_name text, name text, quoted boolean)
  language plpgsql immutable strict parallel safe
  as $$
declare
  tokens text[] := db2compat.sql_tokens(query);
  statement text[] := '{}';
  i integer := 1;
  closing_tag integer;
begin
  while i <= cardinality(tokens) + 1 loop
    if i > cardinality(tokens) or tokens[i] = 'p;' then
      if cardinality(statement) > 0 then
        return query select * from db2compat.statement_names(statement);
      end if;
      statement := '{}';
    elsif left(tokens[i], 1) = 'd' then
      closing_tag := array_position(tokens, tokens[i], i + 1);
      statement := statement || 'l'::text;
      i := coalesce(closing_tag, cardinality(tokens));
    else
      statement := statement || tokens[i];
    end if;
    i := i + 1;
  end loop;
end $$;

-- Records, for the objects the current DDL command touched, whether the statement text
-- wrote their names quoted. Called from the ddl_command_end trigger only.
create function db2compat.remember_names() returns void
  language plpgsql
  set search_path = pg_catalog, pg_temp
  as $$
declare
  touched_relations oid[];
  touched_schemas oid[];
  written record;
  stored name;
  found_class oid;
  found_id oid;
  found_sub integer;
  found_index oid;
begin
  select array_agg(objid) filter (where classid = 'pg_class'::regclass),
         array_agg(objid) filter (where classid = 'pg_namespace'::regclass)
    into touched_relations, touched_schemas
    from pg_event_trigger_ddl_commands();
  if touched_relations is null and touched_schemas is null then
    return;
  end if;
  for written in select distinct * from db2compat.written_names(current_query()) loop
    stored := db2compat.stored_name(written.name);
    found_id := null;
    found_index := null;
    found_sub := 0;
    found_class := 'pg_class'::regclass;
    if written.what in ('table', 'view') then
      select c.oid into found_id
        from pg_class c join pg_namespace n on n.oid = c.relnamespace
       where c.oid = any(touched_relations) and c.relkind in ('r', 'p', 'v', 'm', 'f')
         and c.relname = stored
         and (written.rel_schema is null or n.nspname = db2compat.stored_name(written.rel_schema));
    elsif written.what = 'column' then
      select a.attrelid, a.attnum into found_id, found_sub
        from pg_attribute a
        join pg_class c on c.oid = a.attrelid
        join pg_namespace n on n.oid = c.relnamespace
       where c.oid = any(touched_relations) and c.relkind in ('r', 'p', 'v', 'm', 'f')
         and c.relname = db2compat.stored_name(written.rel_name)
         and (written.rel_schema is null or n.nspname = db2compat.stored_name(written.rel_schema))
         and a.attname = stored and a.attnum > 0 and not a.attisdropped;
    elsif written.what = 'constraint' then
      found_class := 'pg_constraint'::regclass;
      select k.oid, case when k.contype in ('p', 'u', 'x') then k.conindid end into found_id, found_index
        from pg_constraint k
        join pg_class c on c.oid = k.conrelid
        join pg_namespace n on n.oid = c.relnamespace
       where c.oid = any(touched_relations)
         and c.relname = db2compat.stored_name(written.rel_name)
         and (written.rel_schema is null or n.nspname = db2compat.stored_name(written.rel_schema))
         and k.conname = stored;
    elsif written.what = 'index' then
      select i.oid into found_id
        from pg_class i
        join pg_index x on x.indexrelid = i.oid
        join pg_class t on t.oid = x.indrelid
       where i.oid = any(touched_relations) and i.relname = stored
         and (written.rel_name is null or t.relname = db2compat.stored_name(written.rel_name));
    elsif written.what = 'schema' then
      found_class := 'pg_namespace'::regclass;
      select n.oid into found_id from pg_namespace n
       where n.oid = any(touched_schemas) and n.nspname = stored;
    end if;
    if found_id is null then
      continue;
    end if;
    if octet_length(written.name) > 63 then
      raise exception 'SQL0107N  The name "%" is too long for the DB2 test server: it keeps 63 bytes of a name (DB2 keeps 128).',
        written.name using errcode = '42622';
    end if;
    if written.quoted then
      insert into db2compat.quoted_name values (found_class, found_id, found_sub, stored)
        on conflict (classid, objid, objsubid) do update set name = excluded.name;
      if found_index is not null then
        insert into db2compat.quoted_name
          select 'pg_class'::regclass, found_index, 0, stored
           where exists (select 1 from pg_class where oid = found_index and relname = stored)
          on conflict (classid, objid, objsubid) do update set name = excluded.name;
      end if;
    else
      delete from db2compat.quoted_name
       where (classid, objid, objsubid) in ((found_class, found_id, found_sub),
                                            ('pg_class'::regclass, found_index, 0));
    end if;
  end loop;
end $$;

create function db2compat.hidden_schema(n name) returns boolean
  language sql immutable strict parallel safe
  as $$ select n in ('pg_catalog', 'information_schema', 'pg_toast', 'db2compat')
               or n::text like 'pg\_temp\_%' or n::text like 'pg\_toast\_temp\_%' $$;

------------------------------------------------------------------------------------------
-- DB2 type names in DDL.
--
-- A type with a length, such as BLOB(2147483647), needs a base type with a type-modifier
-- function: domains take no modifier. The base types borrow the I/O routines of the native
-- type they stand for, so the two are binary-coercible and the casts below need no function.
-- They never stay in a table: the event trigger further down replaces them with the native
-- type right after CREATE/ALTER TABLE, because psqlODBC re-executes a prepared statement
-- with a binary parameter only against a column that is exactly bytea.
------------------------------------------------------------------------------------------

-- The native length checks stop at 10 MB; DB2's LOBs go up to 2 GB.
create function db2compat.length_typmod_in(cstring[]) returns integer
  language plpgsql immutable strict
  as $$
declare
  n bigint;
begin
  if array_length($1, 1) <> 1 or $1[1]::text !~ '^[0-9]+$' then
    raise exception 'a DB2 length is one unsigned integer, not (%)', array_to_string($1::text[], ',')
      using errcode = '42611';
  end if;
  n := $1[1]::text::bigint;
  if n < 1 or n > 2147483647 then
    raise exception 'DB2 length % is out of range', n using errcode = '42611';
  end if;
  return n::integer;
end $$;

do $$
declare
  t record;
begin
  for t in select * from (values
      ('blob', 'bytea'), ('binary', 'bytea'), ('varbinary', 'bytea'),
      ('clob', 'text'), ('dbclob', 'text'), ('graphic', 'text'), ('vargraphic', 'text'))
      as v(db2, native)
  loop
    execute format('create type pg_catalog.%I', t.db2);
    execute format('create function db2compat.%I(cstring) returns pg_catalog.%I
                      language internal immutable strict as %L',
                   t.db2 || '_in', t.db2, t.native || 'in');
    execute format('create function db2compat.%I(pg_catalog.%I) returns cstring
                      language internal immutable strict as %L',
                   t.db2 || '_out', t.db2, t.native || 'out');
    execute format('create type pg_catalog.%I (input = db2compat.%I, output = db2compat.%I,
                      typmod_in = db2compat.length_typmod_in, like = pg_catalog.%I,
                      collatable = %s)',
                   t.db2, t.db2 || '_in', t.db2 || '_out', t.native, (t.native = 'text')::text);
    -- Implicit for the types DB2 lets a key or index have: CREATE TABLE builds a PRIMARY
    -- KEY or UNIQUE index before the trigger swaps the type, and only an implicit
    -- binary-coercible cast lends these types the native type's index support.
    execute format('create cast (pg_catalog.%I as pg_catalog.%I) without function as %s',
                   t.db2, t.native,
                   case when t.db2 in ('graphic', 'vargraphic', 'binary', 'varbinary')
                        then 'implicit' else 'assignment' end);
    execute format('create cast (pg_catalog.%I as pg_catalog.%I) without function',
                   t.native, t.db2);
  end loop;
end $$;

create domain pg_catalog."double" as double precision;

------------------------------------------------------------------------------------------
-- What CREATE TABLE declared, for the columns the event trigger rewrote; syscat.columns
-- reports these instead of the native type. "native" guards against a later ALTER TABLE
-- that changed the column again behind our back.
------------------------------------------------------------------------------------------
create table db2compat.declared_type (
  relid    oid      not null,
  attnum   smallint not null,
  typename text     not null,
  length   integer  not null,
  native   oid      not null,
  primary key (relid, attnum)
);

-- DB2's limits (4 KB page, SQL reference), so DDL a real DB2 would refuse fails here too.
create table db2compat.type_limit (
  typname    name primary key,
  db2name    text    not null,
  max_length integer not null,
  needs_length boolean not null
);
insert into db2compat.type_limit values
  ('bpchar',     'CHARACTER',  254,        false),
  ('varchar',    'VARCHAR',    32672,      true),
  ('graphic',    'GRAPHIC',    127,        false),
  ('vargraphic', 'VARGRAPHIC', 16336,      true),
  ('binary',     'BINARY',     255,        false),
  ('varbinary',  'VARBINARY',  32672,      true),
  ('blob',       'BLOB',       2147483647, false),
  ('clob',       'CLOB',       2147483647, false),
  ('dbclob',     'DBCLOB',     1073741823, false);

------------------------------------------------------------------------------------------
-- Lengths. In a Unicode DB2 database CHAR(n), VARCHAR(n), CLOB(n), BINARY(n),
-- VARBINARY(n) and BLOB(n) hold n bytes (UTF-8 for text), GRAPHIC(n), VARGRAPHIC(n) and
-- DBCLOB(n) n UTF-16 code units. PostgreSQL counts characters, so 30 x "é" (60 bytes)
-- would fit a VARCHAR(40) here and not in DB2.
--
-- The trigger gives each such column a check, db2compat_<unit>_<column number>_<n>
-- (hidden from syscat.tabconst), whose first part, octet_length <= n, settles nearly every
-- value at no cost worth measuring (a code unit never takes less than a byte). Only a
-- value that fails it calls length_fits, which counts exactly, lets trailing blanks go
-- as DB2 does (cut, not refused), and otherwise raises SQLSTATE 22001, DB2's state for
-- a value too long (SQL0302N). What still differs from DB2: the native error code is
-- PostgreSQL's; a value longer than n characters is refused first by PostgreSQL's own
-- check, with its own text and the same SQLSTATE; trailing blanks past n bytes but
-- within n characters stay stored; BINARY(n) is not padded.
------------------------------------------------------------------------------------------
create function db2compat.length_fits(rel oid, col smallint, value text, size bigint,
                                      max_size integer, unit text) returns boolean
  language plpgsql stable
  set search_path = pg_catalog, pg_temp
  as $$
declare
  trimmed text;
begin
  if value is not null then
    trimmed := rtrim(value, ' ');
    size := case unit when 'bytes' then octet_length(trimmed)
                      else char_length(trimmed) + regexp_count(trimmed, '[\U00010000-\U0010FFFF]') end;
  end if;
  if size <= max_size then
    return true;
  end if;
  raise exception 'SQL0302N  The value for column "%" of % is too long: % %, the column holds %.',
    (select attname from pg_attribute where attrelid = rel and attnum = col), rel::regclass,
    size, case unit when 'bytes' then 'bytes' else 'UTF-16 code units' end, max_size
    using errcode = '22001';
end $$;

-- The ALTER TABLE clauses that make rel's length checks match its columns.
create function db2compat.length_check_clauses(rel oid) returns text[]
  language plpgsql
  set search_path = pg_catalog, pg_temp
  as $$
declare
  col record;
  existing record;
  clauses text[] := '{}';
  unit text;
  max_size integer;
  wanted name;
  present boolean;
  size_of text;
begin
  for col in
    select a.attnum, a.attname, t.typname, a.atttypmod, d.typename as declared, d.length as declared_length
      from pg_attribute a
      join pg_type t on t.oid = a.atttypid
      left join db2compat.declared_type d
             on d.relid = a.attrelid and d.attnum = a.attnum and d.native = a.atttypid
     where a.attrelid = rel and a.attnum > 0 and not a.attisdropped
     order by a.attnum
  loop
    unit := null;
    max_size := null;
    if col.declared in ('BLOB', 'BINARY', 'VARBINARY', 'CLOB') then
      unit := 'bytes';
      max_size := col.declared_length;
    elsif col.declared in ('GRAPHIC', 'VARGRAPHIC', 'DBCLOB') then
      unit := 'units';
      max_size := col.declared_length;
    elsif col.declared is null and col.typname in ('varchar', 'bpchar') and col.atttypmod > 4 then
      unit := 'bytes';
      max_size := col.atttypmod - 4;
    end if;
    -- No PostgreSQL value reaches 1 GB.
    if max_size >= 1073741823 then
      unit := null;
    end if;
    wanted := case when unit is not null then format('db2compat_%s_%s_%s', unit, col.attnum, max_size) end;
    present := false;
    for existing in
      select conname from pg_constraint
       where conrelid = rel and contype = 'c'
         and conname ~ ('^db2compat_(bytes|units)_' || col.attnum || '_[0-9]+$')
    loop
      if existing.conname = wanted then
        present := true;
      else
        clauses := clauses || format('drop constraint %I', existing.conname);
      end if;
    end loop;
    if wanted is null or present then
      continue;
    end if;
    -- A blank-padded CHARACTER value is measured without its padding.
    size_of := case col.typname when 'bpchar' then format('octet_length(%I::text)', col.attname)
                                else format('octet_length(%I)', col.attname) end;
    clauses := clauses || format(
      'add constraint %I check (case when %I is null or %s <= %s then true '
      'else db2compat.length_fits(tableoid, %s::smallint, %s, %s, %s, %L) end)',
      wanted, col.attname, size_of, max_size, col.attnum,
      case when col.typname = 'bytea' then 'null' else format('%I::text', col.attname) end,
      case when col.typname = 'bytea' then size_of else 'null' end,
      max_size, unit);
  end loop;
  return clauses;
end $$;

create function db2compat.on_ddl_end() returns event_trigger
  language plpgsql security definer
  set search_path = pg_catalog, pg_temp
  as $$
declare
  cmd record;
  col record;
  clauses text[];
  n integer;
  digits integer;
  target text;
begin
  perform db2compat.remember_names();

  for cmd in select distinct objid from pg_event_trigger_ddl_commands()
             where command_tag in ('CREATE TABLE', 'ALTER TABLE')
               and object_type in ('table', 'table column') and classid = 'pg_class'::regclass
  loop
    clauses := '{}';
    delete from db2compat.declared_type d where d.relid = cmd.objid
      and not exists (select 1 from pg_attribute a where a.attrelid = d.relid and a.attnum = d.attnum
                      and not a.attisdropped and a.atttypid = d.native);
    for col in
      select a.attnum, a.attname, a.atttypmod, t.typname, l.db2name, l.max_length, l.needs_length
        from pg_attribute a
        join pg_type t on t.oid = a.atttypid
        left join db2compat.type_limit l on l.typname = t.typname
       where a.attrelid = cmd.objid and a.attnum > 0 and not a.attisdropped
       order by a.attnum
    loop
      -- varchar/bpchar keep the 4-byte header in their modifier; ours do not.
      n := case when col.atttypmod < 0 then null
                when col.typname in ('varchar', 'bpchar') then col.atttypmod - 4
                else col.atttypmod end;
      if col.db2name is not null then
        if n is null and col.needs_length then
          raise exception 'SQL0604N  %: % needs a length in DB2', col.attname, col.db2name
            using errcode = '42611';
        end if;
        if n > col.max_length then
          raise exception 'SQL0604N  %: %(%) exceeds DB2''s maximum length %',
            col.attname, col.db2name, n, col.max_length using errcode = '42611';
        end if;
      end if;
      if col.typname = 'numeric' and col.atttypmod >= 0 then
        digits := ((col.atttypmod - 4) >> 16) & 65535;
        if digits > 31 then
          raise exception 'SQL0604N  %: DECIMAL(%) exceeds DB2''s maximum precision 31',
            col.attname, digits using errcode = '42611';
        end if;
      end if;

      target := case col.typname
        when 'blob' then 'bytea' when 'binary' then 'bytea' when 'varbinary' then 'bytea'
        when 'clob' then 'text' when 'dbclob' then 'text'
        when 'graphic' then format('character(%s)', coalesce(n, 1))
        when 'vargraphic' then format('character varying(%s)', n)
        when 'double' then 'double precision'
        -- DB2's DECIMAL without precision is DECIMAL(5,0), not an unbounded number.
        when 'numeric' then case when col.atttypmod < 0 then 'numeric(5,0)' end
        end;
      if target is null then
        continue;
      end if;
      clauses := clauses || format('alter column %I type %s using %I::%s',
                                   col.attname, target, col.attname, target);
      if col.db2name is not null then
        insert into db2compat.declared_type values (
          cmd.objid, col.attnum, col.db2name,
          coalesce(n, case when col.typname in ('blob', 'clob', 'dbclob') then 1048576 else 1 end),
          (case when target = 'bytea' then 'bytea'
                when target = 'text' then 'text'
                when col.typname = 'graphic' then 'bpchar'
                else 'varchar' end)::regtype)
        on conflict (relid, attnum) do update
          set typename = excluded.typename, length = excluded.length, native = excluded.native;
      end if;
    end loop;

    -- One ALTER for all columns: it fires this trigger once more, which then finds
    -- nothing left to rewrite and adds the length checks for the native types.
    if cardinality(clauses) > 0 then
      execute format('alter table %s %s', cmd.objid::regclass, array_to_string(clauses, ', '));
      continue;
    end if;
    clauses := db2compat.length_check_clauses(cmd.objid);
    if cardinality(clauses) > 0 then
      execute format('alter table %s %s', cmd.objid::regclass, array_to_string(clauses, ', '));
    end if;
  end loop;
end $$;

create function db2compat.on_sql_drop() returns event_trigger
  language plpgsql security definer
  set search_path = pg_catalog, pg_temp
  as $$
begin
  delete from db2compat.declared_type d
   using pg_event_trigger_dropped_objects() o
   where o.classid = 'pg_class'::regclass and o.objid = d.relid
     and (o.objsubid = 0 or o.objsubid = d.attnum);
  delete from db2compat.quoted_name q
   using pg_event_trigger_dropped_objects() o
   where o.classid = q.classid and o.objid = q.objid
     and (o.objsubid = 0 or o.objsubid = q.objsubid);
end $$;

------------------------------------------------------------------------------------------
-- Catalogue views.
------------------------------------------------------------------------------------------

-- The DB2 spelling of schemas, relations (tables, views, indexes), columns and
-- constraints, through what db2compat.quoted_name remembers (see "Names" above).
create view db2compat.schema_name as
  select n.oid, n.nspname, n.nspowner,
         db2compat.db2_name(n.nspname, q.objid is not null) as name
    from pg_namespace n
    left join db2compat.quoted_name q
           on q.classid = 'pg_namespace'::regclass and q.objid = n.oid and q.objsubid = 0
          and q.name = n.nspname
   where not db2compat.hidden_schema(n.nspname);

create view db2compat.relation_name as
  select c.oid, c.relkind, c.relowner, c.relnatts, s.name as schema_name,
         db2compat.db2_name(c.relname, q.objid is not null) as name,
         db2compat.db2_name(r.rolname) as owner
    from pg_class c
    join db2compat.schema_name s on s.oid = c.relnamespace
    join pg_roles r on r.oid = c.relowner
    left join db2compat.quoted_name q
           on q.classid = 'pg_class'::regclass and q.objid = c.oid and q.objsubid = 0
          and q.name = c.relname;

create view db2compat.column_name as
  select a.attrelid, a.attnum,
         db2compat.db2_name(a.attname, q.objid is not null) as name
    from pg_attribute a
    left join db2compat.quoted_name q
           on q.classid = 'pg_class'::regclass and q.objid = a.attrelid and q.objsubid = a.attnum
          and q.name = a.attname
   where a.attnum > 0 and not a.attisdropped;

-- Constraints DB2 would show: not the length checks of "Lengths" above.
create view db2compat.constraint_name as
  select k.oid, k.conrelid, k.contype, k.conkey, k.confrelid, k.confkey, k.conindid,
         k.confdeltype, k.confupdtype,
         db2compat.db2_name(k.conname, q.objid is not null) as name
    from pg_constraint k
    left join db2compat.quoted_name q
           on q.classid = 'pg_constraint'::regclass and q.objid = k.oid and q.objsubid = 0
          and q.name = k.conname
   where k.conrelid <> 0
     and not (k.contype = 'c' and k.conname ~ '^db2compat_(bytes|units)_[0-9]+_[0-9]+$');

-- "select CURRENT schema from sysibm.sysdummy1" parses here as column "current" with the
-- alias "schema", so a column of that name answers it.
create view sysibm.sysdummy1 as
  select (select s.name from db2compat.schema_name s where s.nspname = current_schema()) as "current",
         'Y'::char(1) as ibmreqd;

create view sysibm.sysschemata as
  select s.name,
         db2compat.db2_name(r.rolname) as owner,
         db2compat.db2_name(r.rolname) as definer,
         obj_description(s.oid, 'pg_namespace')::varchar(254) as remarks
    from db2compat.schema_name s
    join pg_roles r on r.oid = s.nspowner;

create view syscat.schemata as
  select name as schemaname, owner, definer, remarks from sysibm.sysschemata;

create view syscat.tables as
  select t.schema_name as tabschema,
         t.name as tabname,
         t.owner,
         (case when t.relkind in ('v', 'm') then 'V' else 'T' end)::char(1) as type,
         t.relnatts::smallint as colcount,
         (-1)::bigint as card
    from db2compat.relation_name t
   where t.relkind in ('r', 'p', 'v', 'm', 'f');

create view syscat.columns as
  with cols as (
    select t.schema_name, t.name as table_name, cn.name as column_name,
           a.attrelid, a.attnum, a.atttypid, a.atttypmod,
           a.attnotnull, a.attidentity, a.atthasdef, ty.typname, ty.typlen,
           (row_number() over (partition by a.attrelid order by a.attnum) - 1)::smallint as colno,
           d.typename as declared, d.length as declared_length
      from pg_attribute a
      join db2compat.relation_name t on t.oid = a.attrelid
      join db2compat.column_name cn on cn.attrelid = a.attrelid and cn.attnum = a.attnum
      join pg_type ty on ty.oid = a.atttypid
      left join db2compat.declared_type d
             on d.relid = a.attrelid and d.attnum = a.attnum and d.native = a.atttypid
     where a.attnum > 0 and not a.attisdropped
       and t.relkind in ('r', 'p', 'v', 'm', 'f')
  )
  select schema_name as tabschema,
         table_name as tabname,
         column_name as colname,
         colno,
         'SYSIBM'::varchar(128) as typeschema,
         coalesce(declared, case typname
           when 'int2' then 'SMALLINT' when 'int4' then 'INTEGER' when 'int8' then 'BIGINT'
           when 'float4' then 'REAL' when 'float8' then 'DOUBLE' when 'numeric' then 'DECIMAL'
           when 'varchar' then 'VARCHAR' when 'bpchar' then 'CHARACTER'
           when 'text' then 'CLOB' when 'bytea' then 'BLOB'
           when 'date' then 'DATE' when 'time' then 'TIME' when 'timestamp' then 'TIMESTAMP'
           when 'bool' then 'BOOLEAN' when 'xml' then 'XML'
           else upper(format_type(atttypid, null)) end)::varchar(128) as typename,
         coalesce(declared_length, case
           when typname = 'numeric' then
             case when atttypmod < 0 then 31 else ((atttypmod - 4) >> 16) & 65535 end
           when typname in ('varchar', 'bpchar') then
             case when atttypmod < 0 then (case typname when 'bpchar' then 1 else 32672 end)
                  else atttypmod - 4 end
           when typname in ('text', 'bytea') then 1048576
           when typname = 'date' then 4
           when typname = 'time' then 3
           when typname = 'timestamp' then
             7 + (case when atttypmod < 0 then 6 else atttypmod end + 1) / 2
           when typlen > 0 then typlen
           else 0 end)::integer as length,
         (case
           when declared is not null then 0
           when typname = 'numeric' then case when atttypmod < 0 then 0 else (atttypmod - 4) & 65535 end
           when typname = 'timestamp' then case when atttypmod < 0 then 6 else atttypmod end
           else 0 end)::smallint as scale,
         (case when attnotnull then 'N' else 'Y' end)::char(1) as nulls,
         (case when attidentity <> '' then 'Y' else 'N' end)::char(1) as identity,
         (case attidentity when 'a' then 'A' when 'd' then 'D' else ' ' end)::char(1) as generated,
         (select pg_get_expr(ad.adbin, ad.adrelid) from pg_attrdef ad
           where ad.adrelid = attrelid and ad.adnum = attnum)::varchar(254) as "default",
         -- indkey is an int2vector, subscripted from 0; DB2 counts key columns from 1.
         (select array_position(i.indkey::int2[], attnum) - array_lower(i.indkey::int2[], 1) + 1
            from pg_index i where i.indrelid = attrelid and i.indisprimary)::smallint as keyseq
    from cols;

-- One row per column of an index; an expression is shown as its text.
create view syscat.indexcoluse as
  select i.schema_name as indschema,
         i.name as indname,
         coalesce(c.name, pg_get_indexdef(x.indexrelid, k.colseq::integer, true))::varchar(128) as colname,
         k.colseq::smallint as colseq,
         (case when k.colseq > x.indnkeyatts then 'I'
               when (x.indoption[k.colseq - 1] & 1) = 1 then 'D'
               else 'A' end)::char(1) as colorder
    from pg_index x
    join db2compat.relation_name i on i.oid = x.indexrelid
    cross join lateral unnest(x.indkey::int2[]) with ordinality as k(attnum, colseq)
    left join db2compat.column_name c on c.attrelid = x.indrelid and c.attnum = k.attnum;

-- COLNAMES is '+A-B': each key column after + (ascending) or - (descending).
create view syscat.indexes as
  select i.schema_name as indschema,
         i.name as indname,
         i.owner,
         'U'::char(1) as ownertype,
         t.schema_name as tabschema,
         t.name as tabname,
         (select string_agg(case when k.n <= x.indnkeyatts and (x.indoption[k.n - 1] & 1) = 1 then '-' else '+' end
                            || coalesce(c.name, pg_get_indexdef(x.indexrelid, k.n::integer, true)), '' order by k.n)
            from unnest(x.indkey::int2[]) with ordinality as k(attnum, n)
            left join db2compat.column_name c on c.attrelid = x.indrelid and c.attnum = k.attnum)::varchar(640)
           as colnames,
         (case when x.indisprimary then 'P' when x.indisunique then 'U' else 'D' end)::char(1) as uniquerule,
         'N'::char(1) as made_unique,
         x.indnatts::smallint as colcount,
         (case when x.indisunique then x.indnkeyatts else -1 end)::smallint as unique_colcount,
         'REG'::char(4) as indextype,
         -- 1: the index enforces a primary key or unique constraint.
         (case when exists (select 1 from pg_constraint k
                             where k.conindid = x.indexrelid and k.conrelid = x.indrelid
                               and k.contype in ('p', 'u'))
               then 1 else 0 end)::smallint as system_required,
         obj_description(x.indexrelid, 'pg_class')::varchar(254) as remarks
    from pg_index x
    join db2compat.relation_name i on i.oid = x.indexrelid
    join db2compat.relation_name t on t.oid = x.indrelid;

-- TYPE: P primary key, U unique, F foreign key, K check.
create view syscat.tabconst as
  select k.name as constname,
         t.schema_name as tabschema,
         t.name as tabname,
         t.owner,
         'U'::char(1) as ownertype,
         (case k.contype when 'p' then 'P' when 'u' then 'U' when 'f' then 'F' else 'K' end)::char(1) as type,
         'Y'::char(1) as enforced,
         ' '::char(1) as trusted,
         'I'::char(1) as checkexistingdata,
         'Y'::char(1) as enablequeryopt,
         t.owner as definer,
         obj_description(k.oid, 'pg_constraint')::varchar(254) as remarks
    from db2compat.constraint_name k
    join db2compat.relation_name t on t.oid = k.conrelid
   where k.contype in ('p', 'u', 'f', 'c');

-- The columns of primary, unique and foreign keys, COLSEQ from 1 in key order.
create view syscat.keycoluse as
  select k.name as constname,
         t.schema_name as tabschema,
         t.name as tabname,
         c.name as colname,
         u.colseq::smallint as colseq
    from db2compat.constraint_name k
    join db2compat.relation_name t on t.oid = k.conrelid
    cross join lateral unnest(k.conkey) with ordinality as u(attnum, colseq)
    join db2compat.column_name c on c.attrelid = k.conrelid and c.attnum = u.attnum
   where k.contype in ('p', 'u', 'f');

-- Foreign keys. REFKEYNAME is the parent's primary key or unique constraint (or a unique
-- index without one). FK_COLNAMES and PK_COLNAMES, kept by DB2 only for old programs,
-- hold the column names each after a blank.
create view syscat.references as
  select k.name as constname,
         t.schema_name as tabschema,
         t.name as tabname,
         t.owner,
         'U'::char(1) as ownertype,
         coalesce((select pk.name from db2compat.constraint_name pk
                    where pk.conindid = k.conindid and pk.conrelid = k.confrelid
                      and pk.contype in ('p', 'u')),
                  (select ix.name from db2compat.relation_name ix where ix.oid = k.conindid)) as refkeyname,
         p.schema_name as reftabschema,
         p.name as reftabname,
         cardinality(k.conkey)::smallint as colcount,
         (case k.confdeltype when 'c' then 'C' when 'n' then 'N' when 'r' then 'R'
                             when 'd' then 'D' else 'A' end)::char(1) as deleterule,
         (case k.confupdtype when 'r' then 'R' when 'a' then 'A'
                             else upper(k.confupdtype::text) end)::char(1) as updaterule,
         (select string_agg(' ' || c.name, '' order by u.n)
            from unnest(k.conkey) with ordinality as u(attnum, n)
            join db2compat.column_name c on c.attrelid = k.conrelid and c.attnum = u.attnum)::varchar(640)
           as fk_colnames,
         (select string_agg(' ' || c.name, '' order by u.n)
            from unnest(k.confkey) with ordinality as u(attnum, n)
            join db2compat.column_name c on c.attrelid = k.confrelid and c.attnum = u.attnum)::varchar(640)
           as pk_colnames,
         t.owner as definer
    from db2compat.constraint_name k
    join db2compat.relation_name t on t.oid = k.conrelid
    join db2compat.relation_name p on p.oid = k.confrelid
   where k.contype = 'f';

-- DB2 keeps one row per version the database has run on; the product reads the number.
create table sysibm.sysversions (
  versionnumber     integer      not null,
  version_timestamp timestamp    not null default localtimestamp(0),
  authid            varchar(128) not null,
  versionbuildlevel varchar(128)
);
insert into sysibm.sysversions (versionnumber, authid, versionbuildlevel)
  values (11050800, 'DB2INST1', 's2011011400');

grant select on all tables in schema sysibm, syscat to public;
grant update, insert, delete on sysibm.sysversions to public;

------------------------------------------------------------------------------------------
-- TIMESTAMP_FORMAT(string, format [, precision]).
--
-- to_timestamp knows most DB2 format elements; the differences are bridged here:
--   FF / FF7..FF12   PostgreSQL stops at microseconds: read as FF6, extra digits dropped.
--   HH               12-hour clock only with AM/PM in the format, otherwise 24-hour.
--   NNNNNN           microseconds.
--   no year / month  DB2 takes the current year and month; to_timestamp would take 1 BC.
-- The server runs in UTC (server.sh), so no wall-clock time falls into a daylight-saving
-- gap; a SET clause here would cost a configuration change on every call.
------------------------------------------------------------------------------------------
create function pg_catalog.timestamp_format(string text, format text) returns timestamp
  language plpgsql stable strict parallel safe
  as $$
declare
  f text := format;
  s text := string;
  names_removed text;
begin
  -- The formats the product writes for dates and timestamps need none of the bridging
  -- below; loading a table calls this once per value.
  if f in ('YYYY-MM-DD', 'YYYY-MM-DD HH24:MI:SS') then
    return to_timestamp(s, f)::timestamp;
  end if;
  if f ~* 'FF(7|8|9|10|11|12)|FF(?![0-9])' then
    s := regexp_replace(s, '([.,:][0-9]{6})[0-9]+', '\1', 'g');
    f := regexp_replace(f, 'FF(7|8|9|10|11|12)|FF(?![0-9])', 'FF6', 'gi');
  end if;
  f := regexp_replace(f, 'NNNNNN', 'US', 'gi');
  if f !~* '(A\.M\.|P\.M\.|AM|PM)' then
    f := regexp_replace(f, 'HH(?!12|24)', 'HH24', 'gi');
  end if;
  -- Day and month names contain Y and M; leave them out when looking for the year and month.
  names_removed := regexp_replace(f, 'DAY|DY|MONTH|MON', '', 'gi');
  if names_removed !~* 'Y|RR|J' then
    f := 'YYYY ' || f;
    s := to_char(localtimestamp, 'YYYY') || ' ' || s;
  end if;
  if f !~* 'MM|MON|RM|DDD|J' then
    f := 'MM ' || f;
    s := to_char(localtimestamp, 'MM') || ' ' || s;
  end if;
  return to_timestamp(s, f)::timestamp;
end $$;

create function pg_catalog.timestamp_format(string text, format text, digits integer)
  returns timestamp
  language plpgsql stable strict parallel safe
  as $$
declare
  t timestamp := pg_catalog.timestamp_format(string, format);
  step bigint;
begin
  if digits < 0 or digits > 12 then
    raise exception 'TIMESTAMP_FORMAT precision % is out of range', digits using errcode = '42615';
  end if;
  if digits >= 6 then
    return t;
  end if;
  step := 10 ^ (6 - digits);
  return date_trunc('second', t)
       + ((extract(microseconds from t)::bigint % 1000000) / step * step) * interval '1 microsecond';
end $$;

grant execute on function pg_catalog.timestamp_format(text, text),
                          pg_catalog.timestamp_format(text, text, integer) to public;

create event trigger db2compat_ddl_end on ddl_command_end
  when tag in ('CREATE TABLE', 'ALTER TABLE', 'CREATE TABLE AS', 'CREATE VIEW', 'ALTER VIEW',
               'CREATE MATERIALIZED VIEW', 'ALTER MATERIALIZED VIEW', 'CREATE INDEX', 'ALTER INDEX',
               'CREATE SCHEMA', 'ALTER SCHEMA')
  execute function db2compat.on_ddl_end();
create event trigger db2compat_sql_drop on sql_drop
  execute function db2compat.on_sql_drop();
