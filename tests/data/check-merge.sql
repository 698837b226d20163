-- Expectations on the sample target after one update. Prints the name of every
-- expectation that does not hold; no output means all hold.

SELECT name FROM (VALUES
  -- Every staging row of a merged catalogue reaches its live table.
  ('titles all present',     NOT EXISTS (SELECT 1 FROM public.dmcdanh_chuan s WHERE NOT EXISTS (SELECT 1 FROM public.dmcdanh l WHERE l.ma_hieu = s.ma_hieu))),
  ('reports all present',    NOT EXISTS (SELECT 1 FROM public.baocao_chuan s WHERE NOT EXISTS (SELECT 1 FROM public.baocao l WHERE l.rid = s.rid))),
  ('units all present',      NOT EXISTS (SELECT 1 FROM public.dmdv_chuan s WHERE NOT EXISTS (SELECT 1 FROM public.dmdv l WHERE l.ma_dv2 = s.ma_dv2))),
  ('provinces all present',  NOT EXISTS (SELECT 1 FROM public.dmtinh_chuan s WHERE NOT EXISTS (SELECT 1 FROM public.dmtinh l WHERE l.ma_tinh = s.ma_tinh))),
  ('districts all present',  NOT EXISTS (SELECT 1 FROM public.dmhuyen_chuan s WHERE NOT EXISTS (SELECT 1 FROM public.dmhuyen l WHERE l.ma_huyen = s.ma_huyen))),
  ('communes all present',   NOT EXISTS (SELECT 1 FROM public.dmxa_chuan s WHERE NOT EXISTS (SELECT 1 FROM public.dmxa l WHERE l.ma_xa = s.ma_xa))),
  ('reasons all present',    NOT EXISTS (SELECT 1 FROM public.dmld_chuan s WHERE NOT EXISTS (SELECT 1 FROM public.dmld l WHERE l.ma_hieu = s.ma_hieu))),
  ('asset types all present', NOT EXISTS (SELECT 1 FROM public.dmlts_chuan s WHERE NOT EXISTS (SELECT 1 FROM public.dmlts l WHERE l.phan_loai = s.phan_loai AND l.ma_hieu = s.ma_hieu))),

  -- Where existing rows are updated, the reference values win on every merged column.
  ('reports follow the reference', NOT EXISTS (SELECT 1 FROM public.baocao_chuan s JOIN public.baocao l USING (rid)
      WHERE (s.pid, s.rname, s.form, s.mau_bc, s.reporttmp, s.reporttmp2, s.rtitle, s.rtitle2, s.id, s.used, s.dv, s.kieuin, s.ma_ps, s.ma_lk)
            IS DISTINCT FROM (l.pid, l.rname, l.form, l.mau_bc, l.reporttmp, l.reporttmp2, l.rtitle, l.rtitle2, l.id, l.used, l.dv, l.kieuin, l.ma_ps, l.ma_lk))),
  ('units follow the reference', NOT EXISTS (SELECT 1 FROM public.dmdv_chuan s JOIN public.dmdv l USING (ma_dv2)
      WHERE (s.ten_dv2, s.ten_rg, s.ma_me, s.ten1, s.ten2) IS DISTINCT FROM (l.ten_dv2, l.ten_rg, l.ma_me, l.ten1, l.ten2))),
  ('asset types follow the reference', NOT EXISTS (SELECT 1 FROM public.dmlts_chuan s JOIN public.dmlts l USING (phan_loai, ma_hieu)
      WHERE (s.ten_hieu, s.ten_rg, s.dvt, s.bac, s.chitiet, s.so_namsd, s.so_nam_kh_tt, s.so_nam_kh_td, s.tk_kt, s.tl_hm, s.loai_ts)
            IS DISTINCT FROM (l.ten_hieu, l.ten_rg, l.dvt, l.bac, l.chitiet, l.so_namsd, l.so_nam_kh_tt, l.so_nam_kh_td, l.tk_kt, l.tl_hm, l.loai_ts))),
  ('an old report template is replaced', (SELECT convert_from(reporttmp, 'UTF8') FROM public.baocao WHERE rid = 10) LIKE '%Version="2"%'),

  -- Where existing rows are left alone, the local values stay.
  ('an existing title keeps its name',    (SELECT ten_hieu FROM public.dmcdanh WHERE ma_hieu = 'PGD') = 'Phó giám đốc'),
  ('an existing province keeps its name', (SELECT ten_tinh FROM public.dmtinh WHERE ma_tinh = '46') = 'Thừa Thiên - Huế'),
  ('an existing district keeps its name', (SELECT ten_huyen FROM public.dmhuyen WHERE ma_huyen = '760') = 'Quận Một'),
  ('an existing commune keeps its district', (SELECT ma_huyen FROM public.dmxa WHERE ma_xa = '26794') = '762'),
  ('an existing reason is untouched',     (SELECT (ten_hieu, loai_ts IS NULL) FROM public.dmld WHERE ma_hieu = 'T01') = ROW('Mua mới'::varchar, true)),

  -- New rows carry the listed columns only.
  ('a long new title fits',             (SELECT ten_hieu FROM public.dmcdanh WHERE ma_hieu = 'CVCC') = 'Chuyên viên cao cấp và tương đương hưởng phụ cấp chức vụ lãnh đạo'),
  ('a new title gets no order number',  (SELECT thu_tu IS NULL FROM public.dmcdanh WHERE ma_hieu = 'CVCC')),
  ('a new unit gets no address',        (SELECT dia_chi IS NULL FROM public.dmdv WHERE ma_dv2 = '0301')),
  ('a new reason has its asset kind',   (SELECT loai_ts FROM public.dmld WHERE ma_hieu = 'G06') = 1),
  ('a new province',                    (SELECT ten_tinh FROM public.dmtinh WHERE ma_tinh = '92') = 'Thành phố Cần Thơ'),
  ('a new commune',                     (SELECT (ten_xa, ma_huyen) FROM public.dmxa WHERE ma_xa = '26740') = ROW('Phường Bến Nghé'::varchar, '760'::varchar)),

  -- Rows only the target has stay.
  ('a local title stays',       EXISTS (SELECT 1 FROM public.dmcdanh WHERE ma_hieu = 'LX')),
  ('a local report stays',      (SELECT convert_from(reporttmp, 'UTF8') FROM public.baocao WHERE rid = 900) LIKE '%NB-01%'),
  ('a local unit is untouched', (SELECT (ten_dv2, ngay_sua IS NULL) FROM public.dmdv WHERE ma_dv2 = '0199') = ROW('Ban Quản lý dự án đầu tư xây dựng'::varchar, true)),
  ('a local province stays',    EXISTS (SELECT 1 FROM public.dmtinh WHERE ma_tinh = '00')),
  ('a local asset type stays',  EXISTS (SELECT 1 FROM public.dmlts WHERE phan_loai = '9' AND ma_hieu = '9.1')),
  ('a local reason stays',      EXISTS (SELECT 1 FROM public.dmld WHERE ma_hieu = 'K99')),

  -- Loaded but not merged.
  ('vehicle brands untouched', (SELECT string_agg(ma_nhan || '=' || ten_nhan, ',' ORDER BY ma_nhan) FROM public.dmnhanxe) = 'FORD=Ford,HYUNDAI=Huyndai,TOYOTA=Toyota'),
  ('countries untouched',      (SELECT count(*) FROM public.dmnuoc) = 0),
  ('accounts untouched',       (SELECT count(*) FROM public.dmtk) = 4),
  ('wear rates untouched',     (SELECT string_agg(ma_hieu || '=' || tl_hm, ',' ORDER BY ma_hieu) FROM public.tlhm) = '1.1=2.0000,3.1=10.0000,4.1=20.0000'),

  -- The staging tables hold exactly the reference data.
  ('stale staging rows are gone', NOT EXISTS (SELECT 1 FROM public.dmtinh_chuan WHERE ma_tinh = '99')
                                  AND NOT EXISTS (SELECT 1 FROM public.dmnuoc_chuan WHERE ma_nuoc = 'XX')),
  ('staging row counts', ROW((SELECT count(*) FROM public.dmtinh_chuan), (SELECT count(*) FROM public.dmcdanh_chuan),
                             (SELECT count(*) FROM public.dmnuoc_chuan), (SELECT count(*) FROM public.tlhm_chuan))
                         = ROW(21::bigint, 13::bigint, 10::bigint, 13::bigint)),

  -- A live table whose name merely contains "chuan" keeps its rows.
  ('norms keep their rows', (SELECT count(*) FROM public.tieuchuan) = 4),

  -- The functions and triggers of the new release are in place and work.
  ('the obsolete function is gone', NOT EXISTS (SELECT 1 FROM pg_catalog.pg_proc WHERE proname = 'fn_cu_tinh_gia_tri_con_lai')),
  ('yearly wear is rounded',        public.fn_khau_hao_nam(1234567, 6.67) = 82346),
  ('asset totals per class',        (SELECT count(*) FROM public.fn_tonghop_taisan('01')) = 2),
  ('the merge fired the unit trigger', (SELECT ngay_sua IS NOT NULL FROM public.dmdv WHERE ma_dv2 = '01'))
) AS expectation(name, holds)
WHERE holds IS NOT TRUE;
