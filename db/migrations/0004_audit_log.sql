-- The audit trail: one line for every change to the receipts and to the settings that shape them, written in
-- the same transaction as the change, so that a change is never stored without its line nor a line without
-- its change. ReceiptNos holds the numbers of the receipts affected as a JSON array of texts (a number may
-- hold any character); ReceiptData, on a line of a removal for good, what each removed receipt held (a JSON
-- array of objects, in the order of ReceiptNos). LogTime is 'yyyy-MM-dd HH:mm:ss'.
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
