-- Why a receipt was made void: written with the status "作废", together with it, and cleared when the receipt
-- is given another status. Receipts voided before this column existed have no reason (null).
ALTER TABLE tb_ReceiptMain ADD COLUMN VoidReason TEXT;
