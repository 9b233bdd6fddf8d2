-- More interface texts: the captions of the receipt fields a kindergarten may want to call otherwise (class,
-- name, term, dates, the five amounts). Each column is named after the receipt column it labels, so that a
-- template prints [t."Total"]：[d."Total"]. Both rows start with the captions the windows are built with.
ALTER TABLE tb_Translate ADD COLUMN Grade TEXT;
ALTER TABLE tb_Translate ADD COLUMN StudentName TEXT;
ALTER TABLE tb_Translate ADD COLUMN Term TEXT;
ALTER TABLE tb_Translate ADD COLUMN ReceiptDate TEXT;
ALTER TABLE tb_Translate ADD COLUMN InDate TEXT;
ALTER TABLE tb_Translate ADD COLUMN Total TEXT;
ALTER TABLE tb_Translate ADD COLUMN Discount TEXT;
ALTER TABLE tb_Translate ADD COLUMN Actual TEXT;
ALTER TABLE tb_Translate ADD COLUMN Prepay TEXT;
ALTER TABLE tb_Translate ADD COLUMN Unpay TEXT;
UPDATE tb_Translate
SET    Grade = '班级', StudentName = '姓名', Term = '学期', ReceiptDate = '制单日期', InDate = '入园日期',
       Total = '应收', Discount = '减免', Actual = '实收', Prepay = '预付', Unpay = '未收'
WHERE  id IN (1, 2);
