-- The database of the receipt program: every table, index and initial row of a new database file.
-- Applied once, by the setup, to an empty file. A later change to the schema is a numbered migration
-- (db/migrations/NNNN_*.sql) that the program applies to older files; this file then changes with it.
--
-- Amounts are REAL; every other value the program writes is TEXT, apart from row ids, counters and flags.
-- Dates are text 'yyyy-MM-dd', date-times 'yyyy-MM-dd HH:mm:ss', so that they compare correctly as text.

-- Users who may log in. Password holds a salted Argon2id hash, never the password itself.
CREATE TABLE tb_User (
    ID       INTEGER PRIMARY KEY,
    RealName TEXT NOT NULL DEFAULT '',
    Password TEXT NOT NULL DEFAULT '',
    Power    TEXT NOT NULL DEFAULT '普通用户',
    Status   TEXT NOT NULL DEFAULT '有效'
);

-- Classes and the default prices of the eight fee items and the reduction.
CREATE TABLE tb_Grade (
    Id       INTEGER PRIMARY KEY,
    Name     TEXT NOT NULL DEFAULT '',
    Price1   REAL NOT NULL DEFAULT 0,
    Price2   REAL NOT NULL DEFAULT 0,
    Price3   REAL NOT NULL DEFAULT 0,
    Price4   REAL NOT NULL DEFAULT 0,
    Price5   REAL NOT NULL DEFAULT 0,
    Price6   REAL NOT NULL DEFAULT 0,
    Price7   REAL NOT NULL DEFAULT 0,
    Price8   REAL NOT NULL DEFAULT 0,
    Discount REAL NOT NULL DEFAULT 0
);

-- The pupil register. A pupil is known by class and name together.
CREATE TABLE tb_Student (
    id INTEGER PRIMARY KEY,
    Grade TEXT,
    StudentName TEXT,
    Sex TEXT,
    InDate TEXT,
    FatherPhone TEXT,
    MotherPhone TEXT,
    Weixin TEXT,
    QQ TEXT,
    Address TEXT
);
CREATE INDEX idx_Student_Grade_Name ON tb_Student (Grade, StudentName);

-- The name lists: accountants, payees, payment methods, terms and receipt statuses.
CREATE TABLE tb_Accountant (
    ID   INTEGER PRIMARY KEY,
    Name TEXT NOT NULL DEFAULT ''
);
CREATE TABLE tb_Payee (
    ID   INTEGER PRIMARY KEY,
    Name TEXT NOT NULL DEFAULT ''
);
CREATE TABLE tb_Paytype (
    ID   INTEGER PRIMARY KEY,
    Name TEXT NOT NULL DEFAULT ''
);
CREATE TABLE tb_Term (
    ID   INTEGER PRIMARY KEY,
    Name TEXT NOT NULL DEFAULT ''
);
CREATE TABLE tb_Status (
    ID   INTEGER PRIMARY KEY,
    Name TEXT NOT NULL DEFAULT ''
);

-- The receipt numbering scheme and its counter: exactly one row.
CREATE TABLE tb_ReceiptNO (
    CustomText TEXT    NOT NULL DEFAULT '',
    FormatDate TEXT    NOT NULL DEFAULT 'yyMMdd',
    NumLong    INTEGER NOT NULL DEFAULT 4,
    OverAgain  INTEGER NOT NULL DEFAULT -1,
    CurrDay    INTEGER NOT NULL DEFAULT 0,
    CurrNum    INTEGER NOT NULL DEFAULT 1
);

-- The receipts. Each amount is kept as a number, digit by digit for the boxes of the printed form
-- (X1 = 分, X2 = 角, X3 = 元, ...), in capital numerals (XBig) and capital numeral by numeral (XBig1 = 分 ...).
-- Id only grows (AUTOINCREMENT): a purged receipt's id is never given again.
CREATE TABLE tb_ReceiptMain (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    Selected INTEGER NOT NULL DEFAULT 0,
    Status TEXT,
    ReceiptNO TEXT NOT NULL,
    ReceiptDate TEXT,
    ChargeBegin TEXT,
    ChargeEnd TEXT,
    StudentName TEXT,
    Sex TEXT,
    Grade TEXT,
    InDate TEXT,
    FatherPhone TEXT,
    MotherPhone TEXT,
    Weixin TEXT,
    QQ TEXT,
    Address TEXT,
    Term TEXT,
    Paytype TEXT,
    Accountant TEXT,
    Payee TEXT,
    Creator TEXT,
    Item1 REAL NOT NULL DEFAULT 0, Item1_8 TEXT, Item1_7 TEXT, Item1_6 TEXT, Item1_5 TEXT, Item1_4 TEXT, Item1_3 TEXT, Item1_2 TEXT, Item1_1 TEXT,
    Item2 REAL NOT NULL DEFAULT 0, Item2_8 TEXT, Item2_7 TEXT, Item2_6 TEXT, Item2_5 TEXT, Item2_4 TEXT, Item2_3 TEXT, Item2_2 TEXT, Item2_1 TEXT,
    Item3 REAL NOT NULL DEFAULT 0, Item3_8 TEXT, Item3_7 TEXT, Item3_6 TEXT, Item3_5 TEXT, Item3_4 TEXT, Item3_3 TEXT, Item3_2 TEXT, Item3_1 TEXT,
    Item4 REAL NOT NULL DEFAULT 0, Item4_8 TEXT, Item4_7 TEXT, Item4_6 TEXT, Item4_5 TEXT, Item4_4 TEXT, Item4_3 TEXT, Item4_2 TEXT, Item4_1 TEXT,
    Item5 REAL NOT NULL DEFAULT 0, Item5_8 TEXT, Item5_7 TEXT, Item5_6 TEXT, Item5_5 TEXT, Item5_4 TEXT, Item5_3 TEXT, Item5_2 TEXT, Item5_1 TEXT,
    Item6 REAL NOT NULL DEFAULT 0, Item6_8 TEXT, Item6_7 TEXT, Item6_6 TEXT, Item6_5 TEXT, Item6_4 TEXT, Item6_3 TEXT, Item6_2 TEXT, Item6_1 TEXT,
    Item7 REAL NOT NULL DEFAULT 0, Item7_8 TEXT, Item7_7 TEXT, Item7_6 TEXT, Item7_5 TEXT, Item7_4 TEXT, Item7_3 TEXT, Item7_2 TEXT, Item7_1 TEXT,
    Item8 REAL NOT NULL DEFAULT 0, Item8_8 TEXT, Item8_7 TEXT, Item8_6 TEXT, Item8_5 TEXT, Item8_4 TEXT, Item8_3 TEXT, Item8_2 TEXT, Item8_1 TEXT,
    Total REAL NOT NULL DEFAULT 0, Total12 TEXT, Total11 TEXT, Total10 TEXT, Total9 TEXT, Total8 TEXT, Total7 TEXT, Total6 TEXT, Total5 TEXT, Total4 TEXT, Total3 TEXT, Total2 TEXT, Total1 TEXT,
    TotalBig TEXT, TotalBig8 TEXT, TotalBig7 TEXT, TotalBig6 TEXT, TotalBig5 TEXT, TotalBig4 TEXT, TotalBig3 TEXT, TotalBig2 TEXT, TotalBig1 TEXT,
    Discount REAL NOT NULL DEFAULT 0, Discount12 TEXT, Discount11 TEXT, Discount10 TEXT, Discount9 TEXT, Discount8 TEXT, Discount7 TEXT, Discount6 TEXT, Discount5 TEXT, Discount4 TEXT, Discount3 TEXT, Discount2 TEXT, Discount1 TEXT,
    DiscountBig TEXT, DiscountBig8 TEXT, DiscountBig7 TEXT, DiscountBig6 TEXT, DiscountBig5 TEXT, DiscountBig4 TEXT, DiscountBig3 TEXT, DiscountBig2 TEXT, DiscountBig1 TEXT,
    Actual REAL NOT NULL DEFAULT 0, Actual12 TEXT, Actual11 TEXT, Actual10 TEXT, Actual9 TEXT, Actual8 TEXT, Actual7 TEXT, Actual6 TEXT, Actual5 TEXT, Actual4 TEXT, Actual3 TEXT, Actual2 TEXT, Actual1 TEXT,
    ActualBig TEXT, ActualBig8 TEXT, ActualBig7 TEXT, ActualBig6 TEXT, ActualBig5 TEXT, ActualBig4 TEXT, ActualBig3 TEXT, ActualBig2 TEXT, ActualBig1 TEXT,
    Prepay REAL NOT NULL DEFAULT 0, Prepay12 TEXT, Prepay11 TEXT, Prepay10 TEXT, Prepay9 TEXT, Prepay8 TEXT, Prepay7 TEXT, Prepay6 TEXT, Prepay5 TEXT, Prepay4 TEXT, Prepay3 TEXT, Prepay2 TEXT, Prepay1 TEXT,
    PrepayBig TEXT, PrepayBig8 TEXT, PrepayBig7 TEXT, PrepayBig6 TEXT, PrepayBig5 TEXT, PrepayBig4 TEXT, PrepayBig3 TEXT, PrepayBig2 TEXT, PrepayBig1 TEXT,
    Unpay REAL NOT NULL DEFAULT 0, Unpay12 TEXT, Unpay11 TEXT, Unpay10 TEXT, Unpay9 TEXT, Unpay8 TEXT, Unpay7 TEXT, Unpay6 TEXT, Unpay5 TEXT, Unpay4 TEXT, Unpay3 TEXT, Unpay2 TEXT, Unpay1 TEXT,
    UnpayBig TEXT, UnpayBig8 TEXT, UnpayBig7 TEXT, UnpayBig6 TEXT, UnpayBig5 TEXT, UnpayBig4 TEXT, UnpayBig3 TEXT, UnpayBig2 TEXT, UnpayBig1 TEXT,
    PrintCount INTEGER NOT NULL DEFAULT 0,
    LastPrintMan TEXT,
    LastPrintTime TEXT,
    StatusEditCount INTEGER NOT NULL DEFAULT 0,
    LastStatusEditor TEXT,
    LastStatusEditTime TEXT,
    DataEditCount INTEGER NOT NULL DEFAULT 0,
    LastDataEditor TEXT,
    LastDataEditTime TEXT,
    IsDeleted INTEGER,
    DeleteTime TEXT,
    Deleter TEXT,
    -- Why the receipt is void; set with the status "作废" and cleared with any other status.
    VoidReason TEXT
);
CREATE UNIQUE INDEX idx_ReceiptMain_ReceiptNO ON tb_ReceiptMain (ReceiptNO);
CREATE INDEX idx_ReceiptMain_ReceiptDate ON tb_ReceiptMain (ReceiptDate);

-- The audit trail: one line for every change to the receipts and to the settings that shape them, written in
-- the same transaction as the change. ReceiptNos: the numbers of the receipts affected, a JSON array of
-- texts; ReceiptData: on a line of a removal for good, what each removed receipt held (a JSON array of
-- objects in the order of ReceiptNos). LogTime is 'yyyy-MM-dd HH:mm:ss'.
CREATE TABLE tb_AuditLog (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    LogTime TEXT NOT NULL,
    UserName TEXT NOT NULL DEFAULT '',
    Action TEXT NOT NULL,
    ReceiptNos TEXT,
    Details TEXT NOT NULL DEFAULT '',
    ReceiptData TEXT
);
CREATE INDEX idx_AuditLog_LogTime ON tb_AuditLog (LogTime);
CREATE INDEX idx_AuditLog_Action ON tb_AuditLog (Action);

-- Interface texts: row 1 the default texts, row 2 the texts in use; one column per text. Logo and QRCode
-- hold pictures (JPEG bytes) and are the same in both rows.
CREATE TABLE tb_Translate (
    id INTEGER PRIMARY KEY,
    Title TEXT,
    Label TEXT,
    Remark TEXT,
    Signet TEXT,
    Payee TEXT,
    Paytype TEXT,
    Accountant TEXT,
    Creator TEXT,
    Item1 TEXT,
    Item2 TEXT,
    Item3 TEXT,
    Item4 TEXT,
    Item5 TEXT,
    Item6 TEXT,
    Item7 TEXT,
    Item8 TEXT,
    Logo BLOB,
    QRCode BLOB,
    -- Added in version 2, after the pictures, where older files have them too.
    Grade TEXT,
    StudentName TEXT,
    Term TEXT,
    ReceiptDate TEXT,
    InDate TEXT,
    Total TEXT,
    Discount TEXT,
    Actual TEXT,
    Prepay TEXT,
    Unpay TEXT
);
INSERT INTO tb_Translate (id, Title, Label, Remark, Signet, Payee, Paytype, Accountant, Creator, Item1, Item2, Item3, Item4, Item5, Item6, Item7, Item8,
                          Grade, StudentName, Term, ReceiptDate, InDate, Total, Discount, Actual, Prepay, Unpay)
VALUES (1, '晓舟幼儿园专用收据', '①存根(白) ②客户(红) ③财务(黄)', '本收据是接受教学服务凭证，专人专用，请妥善保管。', '收款单位盖章', '收款人', '收款方式', '会计', '制单人', '保教费', '伙食费', '住宿费', '校车接送费', '园服费', '资料费', '生活用品费', '保险费',
        '班级', '姓名', '学期', '制单日期', '入园日期', '应收', '减免', '实收', '预付', '未收');
INSERT INTO tb_Translate (id, Title, Label, Remark, Signet, Payee, Paytype, Accountant, Creator, Item1, Item2, Item3, Item4, Item5, Item6, Item7, Item8,
                          Grade, StudentName, Term, ReceiptDate, InDate, Total, Discount, Actual, Prepay, Unpay)
VALUES (2, '晓舟幼儿园专用收据', '①存根(白) ②客户(红) ③财务(黄)', '本收据是接受教学服务凭证，专人专用，请妥善保管。', '收款单位盖章', '收款人', '收款方式', '会计', '制单人', '保教费', '伙食费', '住宿费', '校车接送费', '园服费', '资料费', '生活用品费', '保险费',
        '班级', '姓名', '学期', '制单日期', '入园日期', '应收', '减免', '实收', '预付', '未收');

-- Initial rows. The super administrator is added by the setup, with the hash of an empty password.
INSERT INTO tb_ReceiptNO (CustomText, FormatDate, NumLong, OverAgain, CurrDay, CurrNum) VALUES ('', 'yyMMdd', 4, -1, 0, 1);
INSERT INTO tb_Status (Name) VALUES ('正常');
INSERT INTO tb_Status (Name) VALUES ('作废');
INSERT INTO tb_Status (Name) VALUES ('批量导入');
INSERT INTO tb_Paytype (Name) VALUES ('现金');
INSERT INTO tb_Paytype (Name) VALUES ('微信');
INSERT INTO tb_Paytype (Name) VALUES ('支付宝');
INSERT INTO tb_Paytype (Name) VALUES ('银行卡');
INSERT INTO tb_Paytype (Name) VALUES ('转账');
INSERT INTO tb_Term (Name) VALUES ('春季学期');
INSERT INTO tb_Term (Name) VALUES ('秋季学期');
INSERT INTO tb_Term (Name) VALUES ('暑假班');
INSERT INTO tb_Term (Name) VALUES ('寒假班');
INSERT INTO tb_Grade (Name, Price1, Price2, Price3, Price4, Price5, Price6, Price7, Price8, Discount)
VALUES ('小一班', 1800, 450, 0, 300, 0, 100, 0, 50, 0);
