DO $$
DECLARE
  r RECORD;
BEGIN
  -- Titles: new codes only, local names stay.
  FOR r IN SELECT * FROM public.dmcdanh_chuan ORDER BY ma_hieu LOOP
    IF NOT EXISTS (SELECT 1 FROM public.dmcdanh WHERE ma_hieu = r.ma_hieu) THEN
      INSERT INTO public.dmcdanh (ma_hieu, ten_hieu)
      VALUES (r.ma_hieu, r.ten_hieu);
    END IF;
  END LOOP;

  -- Reports: the reference definition and templates win.
  FOR r IN SELECT * FROM public.baocao_chuan ORDER BY rid LOOP
    IF NOT EXISTS (SELECT 1 FROM public.baocao WHERE rid = r.rid) THEN
      INSERT INTO public.baocao (pid, rid, rname, form, mau_bc, reporttmp, reporttmp2, rtitle,
                                 rtitle2, id, used, dv, kieuin, ma_ps, ma_lk)
      VALUES (r.pid, r.rid, r.rname, r.form, r.mau_bc, r.reporttmp, r.reporttmp2, r.rtitle,
              r.rtitle2, r.id, r.used, r.dv, r.kieuin, r.ma_ps, r.ma_lk);
    ELSE
      UPDATE public.baocao
      SET pid = r.pid, rname = r.rname, form = r.form, mau_bc = r.mau_bc,
          reporttmp = r.reporttmp, reporttmp2 = r.reporttmp2, rtitle = r.rtitle,
          rtitle2 = r.rtitle2, id = r.id, used = r.used, dv = r.dv, kieuin = r.kieuin,
          ma_ps = r.ma_ps, ma_lk = r.ma_lk
      WHERE rid = r.rid;
    END IF;
  END LOOP;

  -- Units: the reference names win.
  FOR r IN SELECT * FROM public.dmdv_chuan ORDER BY ma_dv2 LOOP
    IF NOT EXISTS (SELECT 1 FROM public.dmdv WHERE ma_dv2 = r.ma_dv2) THEN
      INSERT INTO public.dmdv (ma_dv2, ten_dv2, ten_rg, ma_me, ten1, ten2)
      VALUES (r.ma_dv2, r.ten_dv2, r.ten_rg, r.ma_me, r.ten1, r.ten2);
    ELSE
      UPDATE public.dmdv
      SET ten_dv2 = r.ten_dv2, ten_rg = r.ten_rg, ma_me = r.ma_me, ten1 = r.ten1, ten2 = r.ten2
      WHERE ma_dv2 = r.ma_dv2;
    END IF;
  END LOOP;

  -- Provinces, districts and communes, parents before children: new codes only.
  FOR r IN SELECT * FROM public.dmtinh_chuan ORDER BY ma_tinh LOOP
    IF NOT EXISTS (SELECT 1 FROM public.dmtinh WHERE ma_tinh = r.ma_tinh) THEN
      INSERT INTO public.dmtinh (ma_tinh, ten_tinh)
      VALUES (r.ma_tinh, r.ten_tinh);
    END IF;
  END LOOP;

  FOR r IN SELECT * FROM public.dmhuyen_chuan ORDER BY ma_huyen LOOP
    IF NOT EXISTS (SELECT 1 FROM public.dmhuyen WHERE ma_huyen = r.ma_huyen) THEN
      INSERT INTO public.dmhuyen (ma_huyen, ten_huyen, ma_tinh)
      VALUES (r.ma_huyen, r.ten_huyen, r.ma_tinh);
    END IF;
  END LOOP;

  FOR r IN SELECT * FROM public.dmxa_chuan ORDER BY ma_xa LOOP
    IF NOT EXISTS (SELECT 1 FROM public.dmxa WHERE ma_xa = r.ma_xa) THEN
      INSERT INTO public.dmxa (ma_xa, ten_xa, ma_huyen)
      VALUES (r.ma_xa, r.ten_xa, r.ma_huyen);
    END IF;
  END LOOP;

  -- Reasons of increase and decrease: new codes only.
  FOR r IN SELECT * FROM public.dmld_chuan ORDER BY ma_hieu LOOP
    IF NOT EXISTS (SELECT 1 FROM public.dmld WHERE ma_hieu = r.ma_hieu) THEN
      INSERT INTO public.dmld (ma_hieu, ten_hieu, loai, loai_ts)
      VALUES (r.ma_hieu, r.ten_hieu, r.loai, r.loai_ts);
    END IF;
  END LOOP;

  -- Asset types: the reference rates and terms win.
  FOR r IN SELECT * FROM public.dmlts_chuan ORDER BY phan_loai, ma_hieu LOOP
    IF NOT EXISTS (SELECT 1 FROM public.dmlts
                   WHERE phan_loai = r.phan_loai AND ma_hieu = r.ma_hieu) THEN
      INSERT INTO public.dmlts (phan_loai, ma_hieu, ten_hieu, ten_rg, dvt, bac, chitiet, so_namsd,
                                so_nam_kh_tt, so_nam_kh_td, tk_kt, tl_hm, loai_ts)
      VALUES (r.phan_loai, r.ma_hieu, r.ten_hieu, r.ten_rg, r.dvt, r.bac, r.chitiet, r.so_namsd,
              r.so_nam_kh_tt, r.so_nam_kh_td, r.tk_kt, r.tl_hm, r.loai_ts);
    ELSE
      UPDATE public.dmlts
      SET phan_loai = r.phan_loai, ma_hieu = r.ma_hieu, ten_hieu = r.ten_hieu, ten_rg = r.ten_rg,
          dvt = r.dvt, bac = r.bac, chitiet = r.chitiet, so_namsd = r.so_namsd,
          so_nam_kh_tt = r.so_nam_kh_tt, so_nam_kh_td = r.so_nam_kh_td, tk_kt = r.tk_kt,
          tl_hm = r.tl_hm, loai_ts = r.loai_ts
      WHERE phan_loai = r.phan_loai AND ma_hieu = r.ma_hieu;
    END IF;
  END LOOP;
END
$$;
