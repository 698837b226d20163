-- Brings the sample target in line with the reference for the kinds the schema stage
-- carries over today: schemas, tables, columns, domains and types. Constraints, indexes,
-- views, sequences, functions and triggers are left as they are, so the rest of the
-- update must cope without them.

SET client_min_messages = warning;

CREATE SCHEMA baocao_ext;

ALTER DOMAIN public.d_tyle ADD CHECK ((VALUE >= (0)::numeric) AND (VALUE <= (100)::numeric));

CREATE TYPE public.t_tonghop_ts AS (
    ma_dv2 character varying(20),
    phan_loai character varying(10),
    so_luong integer,
    nguyen_gia numeric(18,2),
    gia_tri_con_lai numeric(18,2)
);

CREATE TABLE baocao_ext.bc_tuychinh (
    id serial NOT NULL,
    rid integer NOT NULL,
    ma_dv2 character varying(20),
    ten_bc character varying(200) NOT NULL,
    noi_dung bytea,
    ngay_tao date DEFAULT CURRENT_DATE
);

CREATE TABLE public.dmnuoc (
    ma_nuoc character varying(10) NOT NULL,
    ten_nuoc character varying(100) NOT NULL
);

CREATE TABLE public.tlhm_chuan (
    phan_loai character varying(10) NOT NULL,
    ma_hieu character varying(20) NOT NULL,
    ten_hieu character varying(250) NOT NULL,
    so_nam_sd integer,
    tl_hm public.d_tyle
);

ALTER TABLE public.baocao ADD COLUMN reporttmp2 bytea;
ALTER TABLE public.baocao ADD COLUMN rtitle2 character varying(250);
ALTER TABLE public.baocao ADD COLUMN ma_lk character varying(20);
ALTER TABLE public.baocao_chuan ADD COLUMN reporttmp2 bytea;
ALTER TABLE public.baocao_chuan ADD COLUMN rtitle2 character varying(250);
ALTER TABLE public.baocao_chuan ADD COLUMN ma_lk character varying(20);

ALTER TABLE public.dmcdanh ALTER COLUMN ten_hieu TYPE character varying(100);
ALTER TABLE public.dmcdanh_chuan ALTER COLUMN ten_hieu TYPE character varying(100);

ALTER TABLE public.dmdv ADD COLUMN ten1 character varying(250);
ALTER TABLE public.dmdv ADD COLUMN ten2 character varying(250);
ALTER TABLE public.dmdv_chuan ADD COLUMN ten1 character varying(250);
ALTER TABLE public.dmdv_chuan ADD COLUMN ten2 character varying(250);

ALTER TABLE public.dmld ALTER COLUMN loai SET DEFAULT 1;
ALTER TABLE public.dmld ADD COLUMN loai_ts smallint;
ALTER TABLE public.dmld_chuan ADD COLUMN loai_ts smallint;

ALTER TABLE public.dmlts ADD COLUMN so_nam_kh_tt integer;
ALTER TABLE public.dmlts ADD COLUMN so_nam_kh_td integer;
ALTER TABLE public.dmlts_chuan ADD COLUMN so_nam_kh_tt integer;
ALTER TABLE public.dmlts_chuan ADD COLUMN so_nam_kh_td integer;

ALTER TABLE public.dmtinh ALTER COLUMN ten_tinh SET NOT NULL;

ALTER TABLE public.taisan ALTER COLUMN ngay_tao SET DEFAULT CURRENT_DATE;
