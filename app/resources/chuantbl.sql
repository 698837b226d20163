--
-- PostgreSQL database dump
--

-- Reference catalogue data, loaded into the staging tables of the target.
-- Dumped from database version 15
-- Dumped by pg_dump version 15

SET statement_timeout = 0;
SET lock_timeout = 0;
SET idle_in_transaction_session_timeout = 0;
SET client_encoding = 'UTF8';
SET standard_conforming_strings = on;
SELECT pg_catalog.set_config('search_path', '', false);
SET check_function_bodies = false;
SET xmloption = content;
SET client_min_messages = warning;
SET row_security = off;

--
-- Data for Name: baocao_chuan; Type: TABLE DATA; Schema: public
--

ALTER TABLE public.baocao_chuan DISABLE TRIGGER ALL;

COPY public.baocao_chuan (pid, rid, rname, form, mau_bc, reporttmp, reporttmp2, rtitle, rtitle2, id, used, dv, kieuin, ma_ps, ma_lk) FROM stdin;
0	1	Báo cáo tài sản	\N	\N	\N	\N	BÁO CÁO TÀI SẢN	\N	1	t	\N	0	\N	\N
1	10	Báo cáo kê khai tài sản công	frmBaoCao	01-ĐK/TSC	\\x3c3f786d6c2076657273696f6e3d22312e302220656e636f64696e673d225554462d38223f3e3c5265706f7274204e616d653d2230312d444b2f545343222056657273696f6e3d2232222f3e	\\x3c3f786d6c2076657273696f6e3d22312e302220656e636f64696e673d225554462d38223f3e3c5265706f7274204e616d653d2230312d444b2f5453432d4133222056657273696f6e3d2231222f3e	BÁO CÁO KÊ KHAI TÀI SẢN CÔNG	(Dùng cho cơ quan, tổ chức, đơn vị)	10	t	Đồng	1	TS01	LK01
1	11	Báo cáo tổng hợp tình hình tăng, giảm tài sản công	frmBaoCao	02-TH/TSC	\\x3c3f786d6c2076657273696f6e3d22312e302220656e636f64696e673d225554462d38223f3e3c5265706f7274204e616d653d2230322d54482f545343222056657273696f6e3d2232222f3e	\N	BÁO CÁO TỔNG HỢP TÌNH HÌNH TĂNG, GIẢM TÀI SẢN CÔNG	Năm báo cáo	11	t	Nghìn đồng	1	TS02	LK01
1	12	Bảng tính hao mòn tài sản cố định	frmHaoMon	S26-H	\\x3c3f786d6c2076657273696f6e3d22312e302220656e636f64696e673d225554462d38223f3e3c5265706f7274204e616d653d225332362d48222056657273696f6e3d2231222f3e	\N	BẢNG TÍNH HAO MÒN TÀI SẢN CỐ ĐỊNH	\N	12	t	Đồng	1	TS03	\N
1	13	Sổ tài sản cố định	frmSoTS	S24-H	\\x3c3f786d6c2076657273696f6e3d22312e302220656e636f64696e673d225554462d38223f3e3c5265706f7274204e616d653d225332342d48222056657273696f6e3d2231222f3e	\N	SỔ TÀI SẢN CỐ ĐỊNH	\N	13	t	Đồng	1	TS04	\N
0	2	Báo cáo xe ô tô	\N	\N	\N	\N	BÁO CÁO XE Ô TÔ	\N	2	t	\N	0	\N	\N
2	20	Báo cáo kê khai xe ô tô	frmBaoCao	03-ĐK/TSC	\\x3c3f786d6c2076657273696f6e3d22312e302220656e636f64696e673d225554462d38223f3e3c5265706f7274204e616d653d2230332d444b2f545343222056657273696f6e3d2232222f3e	\N	BÁO CÁO KÊ KHAI XE Ô TÔ	(Dùng cho cơ quan, tổ chức, đơn vị)	20	t	Đồng	1	XE01	LK02
2	21	Báo cáo tình hình sử dụng xe ô tô	frmBaoCao	04-SD/XE	\\x3c3f786d6c2076657273696f6e3d22312e302220656e636f64696e673d225554462d38223f3e3c5265706f7274204e616d653d2230342d53442f5845222056657273696f6e3d2231222f3e	\N	BÁO CÁO TÌNH HÌNH SỬ DỤNG XE Ô TÔ	\N	21	f	Đồng	0	XE02	LK02
0	3	In danh mục	\N	\N	\N	\N	IN DANH MỤC	\N	3	t	\N	0	\N	\N
3	30	Danh mục đơn vị	frmDanhMuc	DM-DV	\\x3c3f786d6c2076657273696f6e3d22312e302220656e636f64696e673d225554462d38223f3e3c5265706f7274204e616d653d22444d2d4456222056657273696f6e3d2231222f3e	\N	DANH MỤC ĐƠN VỊ	\N	30	t	\N	0	\N	\N
3	31	Danh mục loại tài sản	frmDanhMuc	DM-LTS	\\x3c3f786d6c2076657273696f6e3d22312e302220656e636f64696e673d225554462d38223f3e3c5265706f7274204e616d653d22444d2d4c5453222056657273696f6e3d2231222f3e	\N	DANH MỤC LOẠI TÀI SẢN	\N	31	t	\N	0	\N	\N
\.


ALTER TABLE public.baocao_chuan ENABLE TRIGGER ALL;

--
-- Data for Name: dmcdanh_chuan; Type: TABLE DATA; Schema: public
--

ALTER TABLE public.dmcdanh_chuan DISABLE TRIGGER ALL;

COPY public.dmcdanh_chuan (ma_hieu, ten_hieu, thu_tu) FROM stdin;
CT	Chủ tịch	1
PCT	Phó Chủ tịch	2
GD	Giám đốc	3
PGD	Phó Giám đốc	4
KTT	Kế toán trưởng	5
TP	Trưởng phòng	6
PP	Phó Trưởng phòng	7
CVCC	Chuyên viên cao cấp và tương đương hưởng phụ cấp chức vụ lãnh đạo	8
CV	Chuyên viên	9
KTV	Kế toán viên	10
TQ	Thủ quỹ	11
VT	Văn thư	12
NV	Nhân viên	13
\.


ALTER TABLE public.dmcdanh_chuan ENABLE TRIGGER ALL;

--
-- Data for Name: dmdv_chuan; Type: TABLE DATA; Schema: public
--

ALTER TABLE public.dmdv_chuan DISABLE TRIGGER ALL;

COPY public.dmdv_chuan (ma_dv2, ten_dv2, ten_rg, ma_me, ten1, ten2, dia_chi, ngay_sua) FROM stdin;
01	Sở Tài chính tỉnh Khánh Hòa	Sở Tài chính	\N	ỦY BAN NHÂN DÂN TỈNH KHÁNH HÒA	SỞ TÀI CHÍNH	4 Phan Chu Trinh, phường Xương Huân, thành phố Nha Trang	\N
0101	Văn phòng Sở Tài chính	VP Sở Tài chính	01	SỞ TÀI CHÍNH	VĂN PHÒNG	\N	\N
0102	Phòng Quản lý giá và Công sản	Phòng QLG-CS	01	SỞ TÀI CHÍNH	PHÒNG QUẢN LÝ GIÁ VÀ CÔNG SẢN	\N	\N
02	Sở Giáo dục và Đào tạo tỉnh Khánh Hòa	Sở GD&ĐT	\N	ỦY BAN NHÂN DÂN TỈNH KHÁNH HÒA	SỞ GIÁO DỤC VÀ ĐÀO TẠO	04 Lê Thánh Tôn, phường Lộc Thọ, thành phố Nha Trang	\N
0201	Trường THPT Lý Tự Trọng	THPT Lý Tự Trọng	02	SỞ GIÁO DỤC VÀ ĐÀO TẠO	TRƯỜNG THPT LÝ TỰ TRỌNG	67 Yersin, thành phố Nha Trang	\N
0202	Trường THPT Nguyễn Văn Trỗi	THPT Nguyễn Văn Trỗi	02	SỞ GIÁO DỤC VÀ ĐÀO TẠO	TRƯỜNG THPT NGUYỄN VĂN TRỖI	\N	\N
03	Sở Y tế tỉnh Khánh Hòa	Sở Y tế	\N	ỦY BAN NHÂN DÂN TỈNH KHÁNH HÒA	SỞ Y TẾ	04 Phan Chu Trinh, thành phố Nha Trang	\N
0301	Bệnh viện Đa khoa tỉnh Khánh Hòa	BVĐK tỉnh	03	SỞ Y TẾ	BỆNH VIỆN ĐA KHOA TỈNH KHÁNH HÒA	19 Yersin, thành phố Nha Trang	\N
0302	Trung tâm Kiểm soát bệnh tật tỉnh Khánh Hòa	CDC Khánh Hòa	03	SỞ Y TẾ	TRUNG TÂM KIỂM SOÁT BỆNH TẬT	\N	\N
\.


ALTER TABLE public.dmdv_chuan ENABLE TRIGGER ALL;

--
-- Data for Name: dmhuyen_chuan; Type: TABLE DATA; Schema: public
--

ALTER TABLE public.dmhuyen_chuan DISABLE TRIGGER ALL;

COPY public.dmhuyen_chuan (ma_huyen, ten_huyen, ma_tinh) FROM stdin;
001	Quận Ba Đình	01
002	Quận Hoàn Kiếm	01
003	Quận Tây Hồ	01
004	Quận Long Biên	01
005	Quận Cầu Giấy	01
006	Quận Đống Đa	01
303	Quận Hồng Bàng	31
304	Quận Ngô Quyền	31
474	Thành phố Huế	46
490	Quận Liên Chiểu	48
491	Quận Thanh Khê	48
492	Quận Hải Châu	48
568	Thành phố Nha Trang	56
569	Thành phố Cam Ranh	56
760	Quận 1	79
761	Quận 12	79
769	Thành phố Thủ Đức	79
770	Quận 3	79
\.


ALTER TABLE public.dmhuyen_chuan ENABLE TRIGGER ALL;

--
-- Data for Name: dmld_chuan; Type: TABLE DATA; Schema: public
--

ALTER TABLE public.dmld_chuan DISABLE TRIGGER ALL;

COPY public.dmld_chuan (ma_hieu, ten_hieu, loai, loai_ts) FROM stdin;
G01	Thanh lý	2	0
G02	Điều chuyển	2	0
G03	Bán	2	0
G04	Tiêu hủy	2	0
G05	Bị mất, bị hủy hoại do thiên tai, hỏa hoạn	2	0
G06	Nhà nước thu hồi	2	1
T01	Mua sắm mới	1	0
T02	Tiếp nhận điều chuyển	1	0
T03	Đầu tư xây dựng hoàn thành	1	2
T04	Được giao, được tặng cho	1	0
T05	Kiểm kê phát hiện thừa	1	0
T06	Nhận chuyển nhượng quyền sử dụng đất	1	1
\.


ALTER TABLE public.dmld_chuan ENABLE TRIGGER ALL;

--
-- Data for Name: dmlts_chuan; Type: TABLE DATA; Schema: public
--

ALTER TABLE public.dmlts_chuan DISABLE TRIGGER ALL;

COPY public.dmlts_chuan (phan_loai, ma_hieu, ten_hieu, ten_rg, dvt, bac, chitiet, so_namsd, so_nam_kh_tt, so_nam_kh_td, tk_kt, tl_hm, loai_ts) FROM stdin;
1	1	Nhà, công trình xây dựng	Nhà, CTXD	\N	1	f	\N	\N	\N	2111	\N	2
1	1.1	Nhà cấp I	Nhà cấp I	m2	2	t	80	25	50	2111	1.2500	2
1	1.2	Nhà cấp II	Nhà cấp II	m2	2	t	50	25	50	2111	2.0000	2
1	1.3	Nhà cấp III	Nhà cấp III	m2	2	t	25	10	25	2111	4.0000	2
1	1.4	Nhà cấp IV	Nhà cấp IV	m2	2	t	15	6	15	2111	6.6700	2
2	2	Vật kiến trúc	Vật kiến trúc	\N	1	f	\N	\N	\N	2111	\N	2
2	2.1	Kho chứa, bể chứa, bãi đỗ, sân phơi	Kho, bể, bãi	m2	2	t	20	5	20	2111	5.0000	2
2	2.2	Tường rào, đường nội bộ, sân chơi	Tường rào, đường	m	2	t	10	5	10	2111	10.0000	2
3	3	Xe ô tô	Xe ô tô	\N	1	f	\N	\N	\N	2113	\N	3
3	3.1	Xe ô tô phục vụ công tác các chức danh	Xe chức danh	chiếc	2	t	15	6	10	2113	6.6700	3
3	3.2	Xe ô tô phục vụ công tác chung	Xe công tác chung	chiếc	2	t	15	6	10	2113	6.6700	3
3	3.3	Xe ô tô chuyên dùng	Xe chuyên dùng	chiếc	2	t	10	6	10	2113	10.0000	3
4	4	Máy móc, thiết bị	Máy móc, thiết bị	\N	1	f	\N	\N	\N	2112	\N	4
4	4.1	Máy vi tính để bàn	Máy vi tính để bàn	bộ	2	t	5	3	5	2112	20.0000	4
4	4.2	Máy vi tính xách tay	Máy tính xách tay	chiếc	2	t	5	3	5	2112	20.0000	4
4	4.3	Máy photocopy	Máy photocopy	chiếc	2	t	8	5	8	2112	12.5000	4
4	4.4	Máy điều hòa không khí	Điều hòa	bộ	2	t	8	5	8	2112	12.5000	4
\.


ALTER TABLE public.dmlts_chuan ENABLE TRIGGER ALL;

--
-- Data for Name: dmnhanxe_chuan; Type: TABLE DATA; Schema: public
--

ALTER TABLE public.dmnhanxe_chuan DISABLE TRIGGER ALL;

COPY public.dmnhanxe_chuan (ma_nhan, ten_nhan, ma_nuoc) FROM stdin;
FORD	Ford	US
HONDA	Honda	JP
HYUNDAI	Hyundai	KR
ISUZU	Isuzu	JP
KIA	Kia	KR
MAZDA	Mazda	JP
MERCEDES	Mercedes-Benz	DE
MITSUBISHI	Mitsubishi	JP
NISSAN	Nissan	JP
THACO	Thaco (Trường Hải)	VN
TOYOTA	Toyota	JP
VINFAST	VinFast	VN
\.


ALTER TABLE public.dmnhanxe_chuan ENABLE TRIGGER ALL;

--
-- Data for Name: dmnuoc_chuan; Type: TABLE DATA; Schema: public
--

ALTER TABLE public.dmnuoc_chuan DISABLE TRIGGER ALL;

COPY public.dmnuoc_chuan (ma_nuoc, ten_nuoc) FROM stdin;
CN	Trung Quốc
DE	Cộng hòa Liên bang Đức
FR	Cộng hòa Pháp
GB	Vương quốc Anh
IT	Italia
JP	Nhật Bản
KR	Hàn Quốc
TH	Thái Lan
US	Hoa Kỳ
VN	Việt Nam
\.


ALTER TABLE public.dmnuoc_chuan ENABLE TRIGGER ALL;

--
-- Data for Name: dmtinh_chuan; Type: TABLE DATA; Schema: public
--

ALTER TABLE public.dmtinh_chuan DISABLE TRIGGER ALL;

COPY public.dmtinh_chuan (ma_tinh, ten_tinh) FROM stdin;
01	Thành phố Hà Nội
02	Hà Giang
04	Cao Bằng
08	Tuyên Quang
15	Yên Bái
22	Quảng Ninh
26	Vĩnh Phúc
27	Bắc Ninh
31	Thành phố Hải Phòng
38	Thanh Hóa
40	Nghệ An
42	Hà Tĩnh
46	Thừa Thiên Huế
48	Thành phố Đà Nẵng
56	Khánh Hòa
66	Đắk Lắk
68	Lâm Đồng
74	Bình Dương
75	Đồng Nai
79	Thành phố Hồ Chí Minh
92	Thành phố Cần Thơ
\.


ALTER TABLE public.dmtinh_chuan ENABLE TRIGGER ALL;

--
-- Data for Name: dmtk_chuan; Type: TABLE DATA; Schema: public
--

ALTER TABLE public.dmtk_chuan DISABLE TRIGGER ALL;

COPY public.dmtk_chuan (ma_tk, ten_tk, tk_me, cap) FROM stdin;
211	Tài sản cố định hữu hình	\N	1
2111	Nhà cửa, vật kiến trúc	211	2
2112	Máy móc, thiết bị	211	2
2113	Phương tiện vận tải	211	2
2114	Thiết bị truyền dẫn	211	2
2115	Cây lâu năm, súc vật làm việc và cho sản phẩm	211	2
2118	Tài sản cố định hữu hình khác	211	2
213	Tài sản cố định vô hình	\N	1
2131	Quyền sử dụng đất	213	2
2132	Quyền tác giả	213	2
2135	Phần mềm ứng dụng	213	2
2138	Tài sản cố định vô hình khác	213	2
214	Khấu hao và hao mòn lũy kế tài sản cố định	\N	1
2141	Khấu hao và hao mòn lũy kế TSCĐ hữu hình	214	2
2142	Khấu hao và hao mòn lũy kế TSCĐ vô hình	214	2
\.


ALTER TABLE public.dmtk_chuan ENABLE TRIGGER ALL;

--
-- Data for Name: dmxa_chuan; Type: TABLE DATA; Schema: public
--

ALTER TABLE public.dmxa_chuan DISABLE TRIGGER ALL;

COPY public.dmxa_chuan (ma_xa, ten_xa, ma_huyen) FROM stdin;
00001	Phường Phúc Xá	001
00004	Phường Trúc Bạch	001
00006	Phường Vĩnh Phúc	001
00007	Phường Cống Vị	001
00008	Phường Liễu Giai	001
00037	Phường Phúc Tân	002
00040	Phường Đồng Xuân	002
00043	Phường Hàng Mã	002
22327	Phường Vĩnh Hải	568
22330	Phường Vĩnh Phước	568
22333	Phường Vĩnh Thọ	568
26734	Phường Tân Định	760
26737	Phường Đa Kao	760
26740	Phường Bến Nghé	760
26743	Phường Bến Thành	760
26794	Phường Thảo Điền	769
\.


ALTER TABLE public.dmxa_chuan ENABLE TRIGGER ALL;

--
-- Data for Name: tlhm_chuan; Type: TABLE DATA; Schema: public
--

ALTER TABLE public.tlhm_chuan DISABLE TRIGGER ALL;

COPY public.tlhm_chuan (phan_loai, ma_hieu, ten_hieu, so_nam_sd, tl_hm) FROM stdin;
1	1.1	Nhà cấp I	80	1.2500
1	1.2	Nhà cấp II	50	2.0000
1	1.3	Nhà cấp III	25	4.0000
1	1.4	Nhà cấp IV	15	6.6700
2	2.1	Kho chứa, bể chứa, bãi đỗ, sân phơi	20	5.0000
2	2.2	Tường rào, đường nội bộ, sân chơi	10	10.0000
3	3.1	Xe ô tô phục vụ công tác các chức danh	15	6.6700
3	3.2	Xe ô tô phục vụ công tác chung	15	6.6700
3	3.3	Xe ô tô chuyên dùng	10	10.0000
4	4.1	Máy vi tính để bàn	5	20.0000
4	4.2	Máy vi tính xách tay	5	20.0000
4	4.3	Máy photocopy	8	12.5000
4	4.4	Máy điều hòa không khí	8	12.5000
\.


ALTER TABLE public.tlhm_chuan ENABLE TRIGGER ALL;

--
-- PostgreSQL database dump complete
--

