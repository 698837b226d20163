--
-- Sample target: a deployed database of an older release of the asset and unit management
-- application, with live data. Load it into an empty database named "varnok":
--
--   createdb -T template0 -E UTF8 varnok && psql -v ON_ERROR_STOP=1 -d varnok -f varnok.sql
--
-- Every table here also exists in the reference schema, so an update drops nothing that
-- holds data. The differences to the reference are listed in tests/data/README.md.
--

SET client_encoding = 'UTF8';
SET standard_conforming_strings = on;
SET client_min_messages = warning;
SET search_path = public;

-- Rate in percent: this release only refused negative rates.
CREATE DOMAIN public.d_tyle AS numeric(7,4)
    CONSTRAINT d_tyle_check CHECK (VALUE >= 0);

CREATE DOMAIN public.d_tien AS numeric(18,2) DEFAULT 0
    CONSTRAINT d_tien_check CHECK (VALUE >= 0);

CREATE SEQUENCE public.seq_so_chungtu START WITH 1 INCREMENT BY 1 MINVALUE 1 NO MAXVALUE CACHE 1;

-- Live catalogue tables.

CREATE TABLE public.baocao (
    pid integer DEFAULT 0 NOT NULL,
    rid integer NOT NULL,
    rname character varying(100) NOT NULL,
    form character varying(50),
    mau_bc character varying(50),
    reporttmp bytea,
    rtitle character varying(250),
    id integer,
    used boolean DEFAULT true NOT NULL,
    dv character varying(30),
    kieuin smallint DEFAULT 0 NOT NULL,
    ma_ps character varying(20),
    CONSTRAINT baocao_pkey PRIMARY KEY (rid)
);

CREATE TABLE public.dmcdanh (
    ma_hieu character varying(20) NOT NULL,
    ten_hieu character varying(50) NOT NULL,
    thu_tu smallint,
    CONSTRAINT dmcdanh_pkey PRIMARY KEY (ma_hieu)
);

CREATE TABLE public.dmdv (
    ma_dv2 character varying(20) NOT NULL,
    ten_dv2 character varying(250) NOT NULL,
    ten_rg character varying(100),
    ma_me character varying(20),
    dia_chi character varying(250),
    ngay_sua timestamp without time zone,
    CONSTRAINT dmdv_pkey PRIMARY KEY (ma_dv2)
);

CREATE TABLE public.dmtinh (
    ma_tinh character varying(10) NOT NULL,
    ten_tinh character varying(100),
    CONSTRAINT dmtinh_pkey PRIMARY KEY (ma_tinh)
);

CREATE TABLE public.dmhuyen (
    ma_huyen character varying(10) NOT NULL,
    ten_huyen character varying(100) NOT NULL,
    ma_tinh character varying(10) NOT NULL,
    CONSTRAINT dmhuyen_pkey PRIMARY KEY (ma_huyen),
    CONSTRAINT dmhuyen_ma_tinh_fkey FOREIGN KEY (ma_tinh) REFERENCES public.dmtinh(ma_tinh)
);

CREATE TABLE public.dmxa (
    ma_xa character varying(10) NOT NULL,
    ten_xa character varying(100) NOT NULL,
    ma_huyen character varying(10) NOT NULL,
    CONSTRAINT dmxa_pkey PRIMARY KEY (ma_xa)
);

CREATE TABLE public.dmld (
    ma_hieu character varying(20) NOT NULL,
    ten_hieu character varying(250) NOT NULL,
    loai smallint NOT NULL,
    CONSTRAINT dmld_pkey PRIMARY KEY (ma_hieu)
);

CREATE TABLE public.dmlts (
    phan_loai character varying(10) NOT NULL,
    ma_hieu character varying(20) NOT NULL,
    ten_hieu character varying(250) NOT NULL,
    ten_rg character varying(100),
    dvt character varying(20),
    bac smallint DEFAULT 1 NOT NULL,
    chitiet boolean DEFAULT false NOT NULL,
    so_namsd integer,
    tk_kt character varying(20),
    tl_hm public.d_tyle,
    loai_ts smallint,
    CONSTRAINT dmlts_pkey PRIMARY KEY (phan_loai, ma_hieu)
);

CREATE TABLE public.dmnhanxe (
    ma_nhan character varying(20) NOT NULL,
    ten_nhan character varying(100) NOT NULL,
    ma_nuoc character varying(10),
    CONSTRAINT dmnhanxe_pkey PRIMARY KEY (ma_nhan)
);

CREATE TABLE public.dmtk (
    ma_tk character varying(20) NOT NULL,
    ten_tk character varying(250) NOT NULL,
    tk_me character varying(20),
    cap smallint DEFAULT 1 NOT NULL,
    CONSTRAINT dmtk_pkey PRIMARY KEY (ma_tk)
);

CREATE TABLE public.tlhm (
    phan_loai character varying(10) NOT NULL,
    ma_hieu character varying(20) NOT NULL,
    ten_hieu character varying(250) NOT NULL,
    so_nam_sd integer,
    tl_hm public.d_tyle,
    CONSTRAINT tlhm_pkey PRIMARY KEY (phan_loai, ma_hieu)
);

-- Staging tables of the reference catalogue data (emptied and reloaded by every update).

CREATE TABLE public.baocao_chuan (
    pid integer DEFAULT 0 NOT NULL,
    rid integer NOT NULL,
    rname character varying(100) NOT NULL,
    form character varying(50),
    mau_bc character varying(50),
    reporttmp bytea,
    rtitle character varying(250),
    id integer,
    used boolean DEFAULT true NOT NULL,
    dv character varying(30),
    kieuin smallint DEFAULT 0 NOT NULL,
    ma_ps character varying(20),
    CONSTRAINT baocao_chuan_pkey PRIMARY KEY (rid)
);

CREATE TABLE public.dmcdanh_chuan (
    ma_hieu character varying(20) NOT NULL,
    ten_hieu character varying(50) NOT NULL,
    thu_tu smallint,
    CONSTRAINT dmcdanh_chuan_pkey PRIMARY KEY (ma_hieu)
);

CREATE TABLE public.dmdv_chuan (
    ma_dv2 character varying(20) NOT NULL,
    ten_dv2 character varying(250) NOT NULL,
    ten_rg character varying(100),
    ma_me character varying(20),
    dia_chi character varying(250),
    ngay_sua timestamp without time zone,
    CONSTRAINT dmdv_chuan_pkey PRIMARY KEY (ma_dv2)
);

CREATE TABLE public.dmtinh_chuan (
    ma_tinh character varying(10) NOT NULL,
    ten_tinh character varying(100) NOT NULL,
    CONSTRAINT dmtinh_chuan_pkey PRIMARY KEY (ma_tinh)
);

CREATE TABLE public.dmhuyen_chuan (
    ma_huyen character varying(10) NOT NULL,
    ten_huyen character varying(100) NOT NULL,
    ma_tinh character varying(10) NOT NULL,
    CONSTRAINT dmhuyen_chuan_pkey PRIMARY KEY (ma_huyen)
);

CREATE TABLE public.dmxa_chuan (
    ma_xa character varying(10) NOT NULL,
    ten_xa character varying(100) NOT NULL,
    ma_huyen character varying(10) NOT NULL,
    CONSTRAINT dmxa_chuan_pkey PRIMARY KEY (ma_xa)
);

CREATE TABLE public.dmld_chuan (
    ma_hieu character varying(20) NOT NULL,
    ten_hieu character varying(250) NOT NULL,
    loai smallint DEFAULT 1 NOT NULL,
    CONSTRAINT dmld_chuan_pkey PRIMARY KEY (ma_hieu)
);

CREATE TABLE public.dmlts_chuan (
    phan_loai character varying(10) NOT NULL,
    ma_hieu character varying(20) NOT NULL,
    ten_hieu character varying(250) NOT NULL,
    ten_rg character varying(100),
    dvt character varying(20),
    bac smallint DEFAULT 1 NOT NULL,
    chitiet boolean DEFAULT false NOT NULL,
    so_namsd integer,
    tk_kt character varying(20),
    tl_hm public.d_tyle,
    loai_ts smallint,
    CONSTRAINT dmlts_chuan_pkey PRIMARY KEY (phan_loai, ma_hieu)
);

CREATE TABLE public.dmnhanxe_chuan (
    ma_nhan character varying(20) NOT NULL,
    ten_nhan character varying(100) NOT NULL,
    ma_nuoc character varying(10),
    CONSTRAINT dmnhanxe_chuan_pkey PRIMARY KEY (ma_nhan)
);

CREATE TABLE public.dmnuoc_chuan (
    ma_nuoc character varying(10) NOT NULL,
    ten_nuoc character varying(100) NOT NULL,
    CONSTRAINT dmnuoc_chuan_pkey PRIMARY KEY (ma_nuoc)
);

CREATE TABLE public.dmtk_chuan (
    ma_tk character varying(20) NOT NULL,
    ten_tk character varying(250) NOT NULL,
    tk_me character varying(20),
    cap smallint DEFAULT 1 NOT NULL,
    CONSTRAINT dmtk_chuan_pkey PRIMARY KEY (ma_tk)
);

-- Business tables.

CREATE TABLE public.taisan (
    id serial NOT NULL,
    ma_ts character varying(30) NOT NULL,
    ten_ts character varying(250) NOT NULL,
    ma_dv2 character varying(20) NOT NULL,
    phan_loai character varying(10) NOT NULL,
    ma_lts character varying(20) NOT NULL,
    ma_ld character varying(20),
    ngay_tang date,
    nguyen_gia public.d_tien,
    gia_tri_con_lai public.d_tien,
    tl_hm public.d_tyle,
    ma_nhan character varying(20),
    bien_so character varying(20),
    trang_thai smallint DEFAULT 1 NOT NULL,
    ngay_tao date,
    ngay_sua timestamp without time zone,
    CONSTRAINT taisan_pkey PRIMARY KEY (id),
    CONSTRAINT taisan_ma_ts_key UNIQUE (ma_ts),
    CONSTRAINT taisan_trang_thai_check CHECK (trang_thai = ANY (ARRAY[1, 2, 3])),
    CONSTRAINT taisan_ma_dv2_fkey FOREIGN KEY (ma_dv2) REFERENCES public.dmdv(ma_dv2),
    CONSTRAINT taisan_phan_loai_ma_lts_fkey FOREIGN KEY (phan_loai, ma_lts)
        REFERENCES public.dmlts(phan_loai, ma_hieu)
);

CREATE TABLE public.chungtu (
    id integer GENERATED BY DEFAULT AS IDENTITY,
    so_ct character varying(20) NOT NULL,
    ngay_ct date NOT NULL,
    loai_ct smallint DEFAULT 1 NOT NULL,
    ma_dv2 character varying(20) NOT NULL,
    taisan_id integer,
    ma_ld character varying(20),
    so_tien public.d_tien,
    dien_giai text,
    ngay_sua timestamp without time zone,
    CONSTRAINT chungtu_pkey PRIMARY KEY (id),
    CONSTRAINT chungtu_so_ct_key UNIQUE (so_ct),
    CONSTRAINT chungtu_ma_dv2_fkey FOREIGN KEY (ma_dv2) REFERENCES public.dmdv(ma_dv2),
    CONSTRAINT chungtu_taisan_id_fkey FOREIGN KEY (taisan_id) REFERENCES public.taisan(id) ON DELETE SET NULL
);

-- Its name contains "chuan", but it is a live table, not staging.
CREATE TABLE public.tieuchuan (
    id serial NOT NULL,
    ma_cdanh character varying(20) NOT NULL,
    ten_tieuchuan character varying(250) NOT NULL,
    so_luong integer DEFAULT 1 NOT NULL,
    muc_gia_toi_da public.d_tien,
    ghi_chu text,
    CONSTRAINT tieuchuan_pkey PRIMARY KEY (id),
    CONSTRAINT tieuchuan_ma_cdanh_fkey FOREIGN KEY (ma_cdanh) REFERENCES public.dmcdanh(ma_hieu)
);

CREATE INDEX idx_chungtu_ngay_ct ON public.chungtu USING btree (ngay_ct);
CREATE INDEX idx_dmhuyen_ma_tinh ON public.dmhuyen USING btree (ma_tinh);
CREATE INDEX idx_dmxa_ma_huyen ON public.dmxa USING btree (ma_huyen);
CREATE INDEX idx_dmdv_ma_me ON public.dmdv USING btree (ma_me) WHERE (ma_me IS NOT NULL);
CREATE INDEX idx_dmtinh_ten_tinh ON public.dmtinh USING btree (lower((ten_tinh)::text));

CREATE VIEW public.v_taisan AS
 SELECT t.id,
    t.ma_ts,
    t.ten_ts,
    t.ma_dv2,
    d.ten_dv2,
    t.phan_loai,
    t.ma_lts,
    t.nguyen_gia,
    t.gia_tri_con_lai
   FROM (public.taisan t
     LEFT JOIN public.dmdv d ON (((d.ma_dv2)::text = (t.ma_dv2)::text)));

-- Functions of this release.

CREATE FUNCTION public.drop_all_func() RETURNS integer
    LANGUAGE plpgsql
    AS $$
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
  LOOP
    EXECUTE format('DROP FUNCTION %s CASCADE', rec.sig);
    n := n + 1;
  END LOOP;
  RETURN n;
END
$$;

CREATE FUNCTION public.drop_all_triggers() RETURNS integer
    LANGUAGE plpgsql
    AS $$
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
  LOOP
    EXECUTE format('DROP TRIGGER %I ON public.%I', rec.tgname, rec.relname);
    n := n + 1;
  END LOOP;
  RETURN n;
END
$$;

CREATE FUNCTION public.fn_khau_hao_nam(p_nguyen_gia numeric, p_tl_hm numeric) RETURNS numeric
    LANGUAGE sql IMMUTABLE
    AS $$
  SELECT p_nguyen_gia * p_tl_hm / 100
$$;

CREATE FUNCTION public.fn_so_chungtu_moi() RETURNS character varying
    LANGUAGE plpgsql
    AS $$
BEGIN
  RETURN 'CT' || lpad(nextval('public.seq_so_chungtu')::text, 5, '0');
END
$$;

CREATE FUNCTION public.fn_ten_dv(p_ma_dv2 character varying) RETURNS character varying
    LANGUAGE sql STABLE
    AS $$
  SELECT d.ten_dv2 FROM public.dmdv d WHERE d.ma_dv2 = p_ma_dv2
$$;

-- Left over from an older release: nothing uses it any more.
CREATE FUNCTION public.fn_cu_tinh_gia_tri_con_lai(p_nguyen_gia numeric, p_so_nam integer) RETURNS numeric
    LANGUAGE sql IMMUTABLE
    AS $$
  SELECT p_nguyen_gia - p_nguyen_gia * 0.1 * p_so_nam
$$;

CREATE FUNCTION public.trg_capnhat_ngay_sua() RETURNS trigger
    LANGUAGE plpgsql
    AS $$
BEGIN
  NEW.ngay_sua := current_date;
  RETURN NEW;
END
$$;

CREATE FUNCTION public.trg_taisan_kiemtra() RETURNS trigger
    LANGUAGE plpgsql
    AS $$
BEGIN
  IF NEW.gia_tri_con_lai > NEW.nguyen_gia THEN
    RAISE EXCEPTION 'Giá trị còn lại lớn hơn nguyên giá';
  END IF;
  RETURN NEW;
END
$$;

-- Live data.

INSERT INTO public.dmtinh (ma_tinh, ten_tinh) VALUES
 ('00', 'Chưa xác định'),
 ('01', 'Hà Nội'),
 ('31', 'Hải Phòng'),
 ('46', 'Thừa Thiên - Huế'),
 ('48', 'Đà Nẵng'),
 ('56', 'Khánh Hoà'),
 ('79', 'TP. Hồ Chí Minh');

INSERT INTO public.dmhuyen (ma_huyen, ten_huyen, ma_tinh) VALUES
 ('001', 'Q. Ba Đình', '01'),
 ('002', 'Q. Hoàn Kiếm', '01'),
 ('568', 'TP Nha Trang', '56'),
 ('760', 'Quận Một', '79'),
 ('762', 'Quận 2', '79'),
 ('763', 'Quận 9', '79');

INSERT INTO public.dmxa (ma_xa, ten_xa, ma_huyen) VALUES
 ('00001', 'P. Phúc Xá', '001'),
 ('00004', 'P. Trúc Bạch', '001'),
 ('26734', 'P. Tân Định', '760'),
 ('26794', 'Phường Thảo Điền', '762'),
 ('26800', 'Phường An Phú', '762');

INSERT INTO public.dmcdanh (ma_hieu, ten_hieu, thu_tu) VALUES
 ('GD', 'Giám đốc', 1),
 ('PGD', 'Phó giám đốc', 2),
 ('KTT', 'Kế toán trưởng', 3),
 ('TP', 'Trưởng phòng', 4),
 ('CV', 'Chuyên viên', 5),
 ('LX', 'Lái xe', 6);

INSERT INTO public.dmdv (ma_dv2, ten_dv2, ten_rg, ma_me, dia_chi) VALUES
 ('01', 'Sở Tài chính', 'STC', NULL, '4 Phan Chu Trinh, Nha Trang'),
 ('0101', 'Văn phòng Sở', 'VP', '01', NULL),
 ('0199', 'Ban Quản lý dự án đầu tư xây dựng', 'BQLDA', '01', '12 Hoàng Hoa Thám, Nha Trang'),
 ('02', 'Sở Giáo dục - Đào tạo', 'SGD', NULL, NULL),
 ('0201', 'Trường PTTH Lý Tự Trọng', 'LTT', '02', '67 Yersin, Nha Trang');

INSERT INTO public.dmld (ma_hieu, ten_hieu, loai) VALUES
 ('T01', 'Mua mới', 1),
 ('T02', 'Tiếp nhận', 1),
 ('G01', 'Thanh lý', 2),
 ('G02', 'Điều chuyển', 2),
 ('K99', 'Lý do khác', 1);

INSERT INTO public.dmlts (phan_loai, ma_hieu, ten_hieu, ten_rg, dvt, bac, chitiet, so_namsd, tk_kt, tl_hm, loai_ts) VALUES
 ('1', '1', 'Nhà, công trình xây dựng', 'Nhà', NULL, 1, false, NULL, '2111', NULL, 2),
 ('1', '1.1', 'Nhà cấp 1', 'Nhà cấp 1', 'm2', 2, true, 50, '2111', 2.0, 2),
 ('3', '3', 'Xe ô tô', 'Xe ô tô', NULL, 1, false, NULL, '2113', NULL, 3),
 ('3', '3.1', 'Xe ô tô phục vụ chức danh', 'Xe chức danh', 'chiếc', 2, true, 10, '2113', 10.0, 3),
 ('4', '4', 'Máy móc, thiết bị', 'Máy móc', NULL, 1, false, NULL, '2112', NULL, 4),
 ('4', '4.1', 'Máy vi tính', 'Máy vi tính', 'bộ', 2, true, 5, '2112', 20.0, 4),
 ('9', '9.1', 'Tài sản cố định khác', 'TSCĐ khác', 'cái', 2, true, 10, '2118', 10.0, NULL);

INSERT INTO public.dmnhanxe (ma_nhan, ten_nhan, ma_nuoc) VALUES
 ('FORD', 'Ford', 'US'),
 ('HYUNDAI', 'Huyndai', 'KR'),
 ('TOYOTA', 'Toyota', 'JP');

INSERT INTO public.dmtk (ma_tk, ten_tk, tk_me, cap) VALUES
 ('211', 'Tài sản cố định hữu hình', NULL, 1),
 ('2111', 'Nhà cửa, vật kiến trúc', '211', 2),
 ('2112', 'Máy móc thiết bị', '211', 2),
 ('2113', 'Phương tiện vận tải, truyền dẫn', '211', 2);

INSERT INTO public.tlhm (phan_loai, ma_hieu, ten_hieu, so_nam_sd, tl_hm) VALUES
 ('1', '1.1', 'Nhà cấp 1', 50, 2.0),
 ('3', '3.1', 'Xe ô tô phục vụ chức danh', 10, 10.0),
 ('4', '4.1', 'Máy vi tính', 5, 20.0);

INSERT INTO public.baocao (pid, rid, rname, form, mau_bc, reporttmp, rtitle, id, used, dv, kieuin, ma_ps) VALUES
 (0, 1, 'Báo cáo tài sản', NULL, NULL, NULL, 'BÁO CÁO TÀI SẢN', 1, true, NULL, 0, NULL),
 (1, 10, 'Báo cáo kê khai tài sản nhà nước', 'frmBaoCao', '01-ĐK/TSNN',
  convert_to('<?xml version="1.0" encoding="UTF-8"?><Report Name="01-DK/TSNN" Version="1"/>', 'UTF8'),
  'BÁO CÁO KÊ KHAI TÀI SẢN NHÀ NƯỚC', 10, true, 'Đồng', 0, 'TS01'),
 (1, 11, 'Báo cáo tăng giảm tài sản', 'frmBaoCao', '02-TH/TSNN', NULL, 'BÁO CÁO TĂNG GIẢM TÀI SẢN', 11, true, 'Đồng', 0, 'TS02'),
 (0, 2, 'Báo cáo xe', NULL, NULL, NULL, 'BÁO CÁO XE', 2, true, NULL, 0, NULL),
 (2, 20, 'Kê khai xe ô tô', 'frmBaoCao', '03-ĐK/TSNN', NULL, 'KÊ KHAI XE Ô TÔ', 20, true, 'Đồng', 0, 'XE01'),
 (1, 900, 'Báo cáo nội bộ của đơn vị', 'frmBaoCao', 'NB-01',
  convert_to('<?xml version="1.0" encoding="UTF-8"?><Report Name="NB-01" Version="3"/>', 'UTF8'),
  'BÁO CÁO NỘI BỘ', 900, true, 'Đồng', 1, 'NB01');

INSERT INTO public.taisan (id, ma_ts, ten_ts, ma_dv2, phan_loai, ma_lts, ma_ld, ngay_tang, nguyen_gia, gia_tri_con_lai, tl_hm, ma_nhan, bien_so, trang_thai, ngay_tao) VALUES
 (1, 'TS-0001', 'Trụ sở làm việc Sở Tài chính', '01', '1', '1.1', 'T01', '2005-06-30', 12500000000.00, 7500000000.00, 2.0, NULL, NULL, 1, '2005-07-01'),
 (2, 'TS-0002', 'Xe ô tô Toyota Camry 2.5Q', '01', '3', '3.1', 'T01', '2019-03-15', 1150000000.00, 690000000.00, 10.0, 'TOYOTA', '79A-012.34', 1, '2019-03-15'),
 (3, 'TS-0003', 'Máy vi tính để bàn Dell OptiPlex 7090', '0101', '4', '4.1', 'T01', '2022-01-10', 18500000.00, 7400000.00, 20.0, NULL, NULL, 1, '2022-01-10'),
 (4, 'TS-0004', 'Máy chủ HPE ProLiant DL380 Gen10', '0199', '9', '9.1', 'T02', '2020-09-01', 285000000.00, 142500000.00, 10.0, NULL, NULL, 1, '2020-09-01'),
 (5, 'TS-0005', 'Xe ô tô Ford Transit 16 chỗ', '02', '3', '3.1', 'T02', '2010-05-20', 780000000.00, 0.00, 10.0, 'FORD', '79B-001.56', 2, '2010-05-20');
SELECT pg_catalog.setval('public.taisan_id_seq', 5, true);

INSERT INTO public.chungtu (id, so_ct, ngay_ct, loai_ct, ma_dv2, taisan_id, ma_ld, so_tien, dien_giai) VALUES
 (1, 'CT00001', '2019-03-15', 1, '01', 2, 'T01', 1150000000.00, 'Mua xe ô tô phục vụ công tác chức danh'),
 (2, 'CT00002', '2022-01-10', 1, '0101', 3, 'T01', 18500000.00, 'Mua máy vi tính cho Văn phòng Sở'),
 (3, 'CT00003', '2023-11-20', 2, '02', 5, 'G01', 0.00, 'Thanh lý xe ô tô Ford Transit 16 chỗ');
SELECT pg_catalog.setval('public.chungtu_id_seq', 3, true);
SELECT pg_catalog.setval('public.seq_so_chungtu', 3, true);

INSERT INTO public.tieuchuan (id, ma_cdanh, ten_tieuchuan, so_luong, muc_gia_toi_da, ghi_chu) VALUES
 (1, 'GD', 'Xe ô tô phục vụ công tác các chức danh', 1, 1100000000.00, 'Theo Nghị định 72/2023/NĐ-CP'),
 (2, 'GD', 'Máy vi tính để bàn', 1, 15000000.00, NULL),
 (3, 'PGD', 'Máy vi tính để bàn', 1, 15000000.00, NULL),
 (4, 'CV', 'Máy vi tính xách tay', 1, 20000000.00, 'Thay cho máy vi tính để bàn');
SELECT pg_catalog.setval('public.tieuchuan_id_seq', 4, true);

-- Staging rows left behind by the previous update.
INSERT INTO public.dmtinh_chuan (ma_tinh, ten_tinh) VALUES ('01', 'Hà Nội'), ('99', 'Tỉnh đã giải thể');
INSERT INTO public.dmcdanh_chuan (ma_hieu, ten_hieu, thu_tu) VALUES ('GD', 'Giám đốc', 1);
INSERT INTO public.dmnuoc_chuan (ma_nuoc, ten_nuoc) VALUES ('VN', 'Việt Nam'), ('XX', 'Không rõ');

-- Triggers, created after the data as a dump does.

CREATE TRIGGER tg_chungtu_ngay_sua BEFORE UPDATE ON public.chungtu FOR EACH ROW EXECUTE FUNCTION public.trg_capnhat_ngay_sua();
CREATE TRIGGER tg_dmdv_ngay_sua BEFORE UPDATE ON public.dmdv FOR EACH ROW EXECUTE FUNCTION public.trg_capnhat_ngay_sua();
CREATE TRIGGER tg_taisan_kiemtra BEFORE INSERT OR UPDATE ON public.taisan FOR EACH ROW EXECUTE FUNCTION public.trg_taisan_kiemtra();
CREATE TRIGGER tg_taisan_ngay_sua BEFORE UPDATE ON public.taisan FOR EACH ROW EXECUTE FUNCTION public.trg_capnhat_ngay_sua();
