--
-- Functions and trigger functions of schema public, with the triggers that use them.
-- Run after the old functions were dropped with CASCADE, which also drops their triggers:
-- every trigger is created again here. Safe to run more than once.
--

SET client_encoding = 'UTF8';
SET client_min_messages = warning;


--
-- Name: drop_all_func(); Type: FUNCTION; Schema: public
--

CREATE OR REPLACE FUNCTION public.drop_all_func() RETURNS integer
    LANGUAGE plpgsql
    AS $$
-- Drops every plain and window function of schema public but the two
-- housekeeping functions and the debugger support; returns how many went.
DECLARE
  rec RECORD;
  n integer := 0;
BEGIN
  FOR rec IN
    SELECT p.oid::pg_catalog.regprocedure AS sig
    FROM pg_catalog.pg_proc p
         JOIN pg_catalog.pg_namespace ns ON ns.oid = p.pronamespace
    WHERE ns.nspname = 'public'
      AND p.prokind IN ('f', 'w')
      AND p.proname NOT IN ('drop_all_func', 'drop_all_triggers')
      AND left(p.proname, 6) <> 'pldbg_'
      AND left(p.proname, 8) <> 'plpgsql_'
    ORDER BY p.proname
  LOOP
    EXECUTE format('DROP FUNCTION %s CASCADE', rec.sig);
    n := n + 1;
  END LOOP;
  RETURN n;
END
$$;


--
-- Name: drop_all_triggers(); Type: FUNCTION; Schema: public
--

CREATE OR REPLACE FUNCTION public.drop_all_triggers() RETURNS integer
    LANGUAGE plpgsql
    AS $$
-- Drops every user trigger on the tables of schema public; returns how many went.
DECLARE
  rec RECORD;
  n integer := 0;
BEGIN
  FOR rec IN
    SELECT t.tgname, c.relname
    FROM pg_catalog.pg_trigger t
         JOIN pg_catalog.pg_class c ON c.oid = t.tgrelid
         JOIN pg_catalog.pg_namespace ns ON ns.oid = c.relnamespace
    WHERE ns.nspname = 'public'
      AND NOT t.tgisinternal
    ORDER BY c.relname, t.tgname
  LOOP
    EXECUTE format('DROP TRIGGER %I ON public.%I', rec.tgname, rec.relname);
    n := n + 1;
  END LOOP;
  RETURN n;
END
$$;


--
-- Name: fn_khau_hao_nam(numeric, numeric); Type: FUNCTION; Schema: public
--

CREATE OR REPLACE FUNCTION public.fn_khau_hao_nam(p_nguyen_gia numeric, p_tl_hm numeric) RETURNS numeric
    LANGUAGE sql IMMUTABLE
    AS $$
  -- Yearly wear of an asset in whole đồng: cost times rate (percent).
  SELECT round(coalesce(p_nguyen_gia, 0) * coalesce(p_tl_hm, 0) / 100, 0)
$$;


--
-- Name: fn_so_chungtu_moi(); Type: FUNCTION; Schema: public
--

CREATE OR REPLACE FUNCTION public.fn_so_chungtu_moi() RETURNS character varying
    LANGUAGE plpgsql
    AS $$
BEGIN
  RETURN 'CT' || lpad(nextval('public.seq_so_chungtu')::text, 6, '0');
END
$$;


--
-- Name: fn_ten_dv(character varying); Type: FUNCTION; Schema: public
--

CREATE OR REPLACE FUNCTION public.fn_ten_dv(p_ma_dv2 character varying) RETURNS character varying
    LANGUAGE sql STABLE
    AS $$
  SELECT d.ten_dv2 FROM public.dmdv d WHERE d.ma_dv2 = p_ma_dv2
$$;


--
-- Name: fn_tonghop_taisan(character varying); Type: FUNCTION; Schema: public
--

CREATE OR REPLACE FUNCTION public.fn_tonghop_taisan(p_ma_dv2 character varying) RETURNS SETOF public.t_tonghop_ts
    LANGUAGE sql STABLE
    AS $$
  -- Asset totals per unit and class; all units when p_ma_dv2 is null.
  SELECT t.ma_dv2, t.phan_loai, count(*)::integer,
         sum(t.nguyen_gia)::numeric(18,2), sum(t.gia_tri_con_lai)::numeric(18,2)
  FROM public.taisan t
  WHERE p_ma_dv2 IS NULL OR t.ma_dv2 = p_ma_dv2
  GROUP BY t.ma_dv2, t.phan_loai
  ORDER BY t.ma_dv2, t.phan_loai
$$;


--
-- Name: trg_capnhat_ngay_sua(); Type: FUNCTION; Schema: public
--

CREATE OR REPLACE FUNCTION public.trg_capnhat_ngay_sua() RETURNS trigger
    LANGUAGE plpgsql
    AS $$
BEGIN
  NEW.ngay_sua := now();
  RETURN NEW;
END
$$;


--
-- Name: trg_chungtu_so(); Type: FUNCTION; Schema: public
--

CREATE OR REPLACE FUNCTION public.trg_chungtu_so() RETURNS trigger
    LANGUAGE plpgsql
    AS $$
BEGIN
  IF NEW.so_ct IS NULL OR NEW.so_ct = '' THEN
    NEW.so_ct := public.fn_so_chungtu_moi();
  END IF;
  RETURN NEW;
END
$$;


--
-- Name: trg_taisan_kiemtra(); Type: FUNCTION; Schema: public
--

CREATE OR REPLACE FUNCTION public.trg_taisan_kiemtra() RETURNS trigger
    LANGUAGE plpgsql
    AS $$
BEGIN
  -- An asset without its own wear rate takes the rate of its asset type.
  IF NEW.tl_hm IS NULL THEN
    SELECT l.tl_hm INTO NEW.tl_hm
    FROM public.dmlts l
    WHERE l.phan_loai = NEW.phan_loai AND l.ma_hieu = NEW.ma_lts;
  END IF;
  IF NEW.gia_tri_con_lai > NEW.nguyen_gia THEN
    RAISE EXCEPTION 'Giá trị còn lại (%) của tài sản % lớn hơn nguyên giá (%)',
      NEW.gia_tri_con_lai, NEW.ma_ts, NEW.nguyen_gia;
  END IF;
  RETURN NEW;
END
$$;


--
-- Name: chungtu tg_chungtu_ngay_sua; Type: TRIGGER; Schema: public
--

DROP TRIGGER IF EXISTS tg_chungtu_ngay_sua ON public.chungtu;
CREATE TRIGGER tg_chungtu_ngay_sua BEFORE UPDATE ON public.chungtu FOR EACH ROW EXECUTE FUNCTION public.trg_capnhat_ngay_sua();


--
-- Name: chungtu tg_chungtu_so; Type: TRIGGER; Schema: public
--

DROP TRIGGER IF EXISTS tg_chungtu_so ON public.chungtu;
CREATE TRIGGER tg_chungtu_so BEFORE INSERT ON public.chungtu FOR EACH ROW EXECUTE FUNCTION public.trg_chungtu_so();


--
-- Name: dmdv tg_dmdv_ngay_sua; Type: TRIGGER; Schema: public
--

DROP TRIGGER IF EXISTS tg_dmdv_ngay_sua ON public.dmdv;
CREATE TRIGGER tg_dmdv_ngay_sua BEFORE UPDATE ON public.dmdv FOR EACH ROW EXECUTE FUNCTION public.trg_capnhat_ngay_sua();


--
-- Name: taisan tg_taisan_kiemtra; Type: TRIGGER; Schema: public
--

DROP TRIGGER IF EXISTS tg_taisan_kiemtra ON public.taisan;
CREATE TRIGGER tg_taisan_kiemtra BEFORE INSERT OR UPDATE ON public.taisan FOR EACH ROW EXECUTE FUNCTION public.trg_taisan_kiemtra();


--
-- Name: taisan tg_taisan_ngay_sua; Type: TRIGGER; Schema: public
--

DROP TRIGGER IF EXISTS tg_taisan_ngay_sua ON public.taisan;
CREATE TRIGGER tg_taisan_ngay_sua BEFORE UPDATE ON public.taisan FOR EACH ROW EXECUTE FUNCTION public.trg_capnhat_ngay_sua();
