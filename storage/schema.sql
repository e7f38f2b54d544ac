-- CALDRIN database: every table the program uses, columns in their order.
-- Declared types carry the column kind and text width; the data layer reads them back.
-- Password columns hold argon2id hash strings, hence VARCHAR(128).
-- MEMO is declared "MEMO TEXT" so SQLite gives it text affinity and never turns "007" into 7.
-- The schema version below is the only place the number is kept: raise it by one whenever a
-- table, column, index or trigger is added (caldrin-admin upgrade brings older databases to it).
-- A trigger is written in the form both engines read: WHEN in parentheses, one statement a
-- line ending in ';', then END; on a line of its own (the server makes a function of its body).

PRAGMA user_version = 9;

CREATE TABLE "TbUsu" (
  "IdUsuario" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Nome" VARCHAR(50),
  "Login" VARCHAR(15),
  "Senha" VARCHAR(128),
  "ConfSenha" VARCHAR(128),
  "Departamento" VARCHAR(40),
  "Acesso" VARCHAR(20)
);

CREATE TABLE "Tbl_Empresa" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Nome_Fantasia" VARCHAR(50),
  "Logo" BLOB,
  "Razao_Social" VARCHAR(50),
  "CNPJ" VARCHAR(18),
  "IE" VARCHAR(20),
  "Site" VARCHAR(60),
  "Email" VARCHAR(120),
  "Endereco" VARCHAR(50),
  "Cidade" VARCHAR(40),
  "CEP" VARCHAR(10),
  "UF" VARCHAR(2),
  "Fone" VARCHAR(18),
  "Fax" VARCHAR(18)
);

CREATE TABLE "tblBancos" (
  "Codigo" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Banco" VARCHAR(50)
);

CREATE TABLE "Tbl_Clientes" (
  "Codigo_Cliente" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Data_Cad" DATETIME,
  "PF_PJ" VARCHAR(25),
  "Nome" VARCHAR(100),
  "Data_Nascimento" DATETIME,
  "CPF" VARCHAR(14),
  "IE" VARCHAR(15),
  "CGC" VARCHAR(22),
  "Razao_Social" VARCHAR(100),
  "RG" VARCHAR(18),
  "Fone" VARCHAR(17),
  "Fax" VARCHAR(17),
  "E_MAIL" VARCHAR(80),
  "SITE" VARCHAR(80),
  "Endereco" VARCHAR(100),
  "Cidade" VARCHAR(30),
  "CEP" VARCHAR(10),
  "UF" VARCHAR(2),
  "OBS" VARCHAR(50),
  "User" VARCHAR(30),
  "Senha" VARCHAR(128)
);

CREATE TABLE "Tbl_Funcionarios" (
  "Codigo_Func" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Data_Cad" DATETIME,
  "Nome" VARCHAR(60),
  "Profissao" VARCHAR(80),
  "Sexo" VARCHAR(1),
  "Estado_Civil" VARCHAR(1),
  "Data_Nascimento" DATETIME,
  "Nacionalidade" VARCHAR(50),
  "RG" VARCHAR(15),
  "Org_Emissor" VARCHAR(30),
  "Data_Emissao" DATETIME,
  "CPF" VARCHAR(14),
  "Fone" VARCHAR(17),
  "E_MAIL" VARCHAR(80),
  "Endereco" VARCHAR(100),
  "Bairro" VARCHAR(70),
  "Cidade" VARCHAR(30),
  "CEP" VARCHAR(10),
  "UF" VARCHAR(2),
  "OBS" VARCHAR(50),
  "Codigo" VARCHAR(4),
  "Senha" VARCHAR(128)
);

CREATE TABLE "tbl_CSF" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Codigo_Cliente" INTEGER,
  "CPF" VARCHAR(14),
  "CGC" VARCHAR(20),
  "DtCad" DATETIME,
  "Usuario" VARCHAR(10),
  "Data_Debito" DATETIME,
  "Data_Inclusao" DATETIME,
  "Alinea" VARCHAR(50),
  "Banco" VARCHAR(50),
  "Nome_Banco" VARCHAR(50),
  "Agencia" VARCHAR(20),
  "Conta" VARCHAR(25),
  "Qtd" SMALLINT,
  "Descontinuar" BOOLEAN NOT NULL DEFAULT 0
);

CREATE TABLE "tbl_Cheques_Irregulares" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Codigo_Cliente" INTEGER,
  "CPF" VARCHAR(14),
  "CGC" VARCHAR(20),
  "DtCad" DATETIME,
  "Usuario" VARCHAR(10),
  "Data" DATETIME,
  "Alinea" VARCHAR(50),
  "Banco" VARCHAR(100),
  "Agencia" VARCHAR(20),
  "Conta" VARCHAR(25),
  "Cheque" VARCHAR(50),
  "Valor" CURRENCY,
  "Cidade" VARCHAR(80),
  "Descontinuar" BOOLEAN NOT NULL DEFAULT 0
);

CREATE TABLE "tbl_Falencia" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Codigo_Cliente" INTEGER,
  "CPF" VARCHAR(14),
  "CGC" VARCHAR(20),
  "DtCad" DATETIME,
  "Usuario" VARCHAR(10),
  "Data" DATETIME,
  "Vara" VARCHAR(50),
  "Natureza" VARCHAR(80),
  "Cidade_uf" VARCHAR(80),
  "Descontinuar" BOOLEAN NOT NULL DEFAULT 0
);

CREATE TABLE "tbl_Protesto" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Codigo_Cliente" INTEGER,
  "CPF" VARCHAR(14),
  "CGC" VARCHAR(20),
  "DtCad" DATETIME,
  "Usuario" VARCHAR(10),
  "Data" DATETIME,
  "Cartorio" VARCHAR(4),
  "Natureza" VARCHAR(80),
  "Valor" CURRENCY,
  "Cidade_uf" VARCHAR(80),
  "Descontinuar" BOOLEAN NOT NULL DEFAULT 0
);

CREATE TABLE "tbl_Restricoes" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Codigo_Cliente" INTEGER,
  "CPF" VARCHAR(20),
  "CGC" VARCHAR(20),
  "DtCad" DATETIME,
  "Usuario" VARCHAR(10),
  "Data_Debito" DATETIME,
  "Data_Inclusao" DATETIME,
  "Empr_Negat" VARCHAR(120),
  "Codigo_Empr" VARCHAR(12),
  "Ender_Empr" VARCHAR(80),
  "Cidade_Empr" VARCHAR(80),
  "Cep_Empr" VARCHAR(12),
  "Uf_Empr" VARCHAR(2),
  "Fone" VARCHAR(18),
  "Fax" VARCHAR(18),
  "Email" VARCHAR(120),
  "Obs" VARCHAR(200),
  "Descontinuar" BOOLEAN NOT NULL DEFAULT 0
);

CREATE TABLE "tbl_Bloqueio" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Codigo_Cliente" INTEGER,
  "CPF" VARCHAR(14),
  "CGC" VARCHAR(20),
  "DtCad" DATETIME,
  "Usuario" VARCHAR(10),
  "Data_Debito" DATETIME,
  "Data_Inclusao" DATETIME,
  "Alinea" VARCHAR(120),
  "Empr_Negat" VARCHAR(120),
  "Fone_Negat" VARCHAR(18),
  "Email_Negat" VARCHAR(120),
  "Banco" VARCHAR(100),
  "Agencia" VARCHAR(20),
  "Conta" VARCHAR(20),
  "Cheque_inicial" VARCHAR(10),
  "Cheque_final" VARCHAR(10),
  "Tipo" VARCHAR(25),
  "Obs" VARCHAR(200),
  "Qtd" SMALLINT,
  "Descontinuar" BOOLEAN NOT NULL DEFAULT 0
);

CREATE TABLE "tbl_Estatisticas" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Data" DATETIME,
  "Usuario" VARCHAR(80),
  "Qtd" SMALLINT
);

CREATE TABLE "tbl_Estatisticas02" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Data" DATETIME,
  "Hora" DATETIME,
  "Usuario" VARCHAR(80),
  "Empresa" VARCHAR(120),
  "Consultado" VARCHAR(120),
  "Doc" VARCHAR(4),
  "Numero" VARCHAR(25)
);

CREATE TABLE "tbl_Estatisticas03" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Data" DATETIME,
  "Codigo" VARCHAR(15),
  "Empresa" VARCHAR(120),
  "Usuario" VARCHAR(50),
  "H_In" DATETIME,
  "H_Fim" DATETIME,
  "Duracao" DATETIME
);

CREATE TABLE "Tb_MSG" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "DE" VARCHAR(60),
  "PARA" VARCHAR(60),
  "ASSUNTO" VARCHAR(100),
  "MSG" MEMO TEXT,
  "LIDA" BOOLEAN NOT NULL DEFAULT 0,
  "DATA" DATETIME
);

-- Indexes of the lookups the screens make: the consultation and the locators find a party by
-- its document, the registries by the consulted document (with Descontinuar, which the
-- consultation filters on as well), the access-statistics screens filter by operator, client,
-- consulted party, document number and date.
CREATE INDEX "IX_Tbl_Clientes_User" ON "Tbl_Clientes" ("User");
CREATE INDEX "IX_Tbl_Clientes_CPF" ON "Tbl_Clientes" ("CPF");
CREATE INDEX "IX_Tbl_Clientes_CGC" ON "Tbl_Clientes" ("CGC");
CREATE INDEX "IX_Tbl_Clientes_Razao_Social" ON "Tbl_Clientes" ("Razao_Social");
-- One client per CPF, per CNPJ and per consultation code, also when two workstations store the
-- same one at once; the empty values (a company has no CPF, a party no code) repeat freely.
CREATE UNIQUE INDEX "UX_Tbl_Clientes_CPF" ON "Tbl_Clientes" ("CPF") WHERE "CPF" <> '';
CREATE UNIQUE INDEX "UX_Tbl_Clientes_CGC" ON "Tbl_Clientes" ("CGC") WHERE "CGC" <> '';
CREATE UNIQUE INDEX "UX_Tbl_Clientes_User" ON "Tbl_Clientes" ("User") WHERE "User" <> '';
CREATE INDEX "IX_tbl_CSF_CPF" ON "tbl_CSF" ("CPF", "Descontinuar");
CREATE INDEX "IX_tbl_CSF_CGC" ON "tbl_CSF" ("CGC", "Descontinuar");
CREATE INDEX "IX_tbl_Cheques_Irregulares_CPF" ON "tbl_Cheques_Irregulares" ("CPF", "Descontinuar");
CREATE INDEX "IX_tbl_Cheques_Irregulares_CGC" ON "tbl_Cheques_Irregulares" ("CGC", "Descontinuar");
CREATE INDEX "IX_tbl_Falencia_CPF" ON "tbl_Falencia" ("CPF", "Descontinuar");
CREATE INDEX "IX_tbl_Falencia_CGC" ON "tbl_Falencia" ("CGC", "Descontinuar");
CREATE INDEX "IX_tbl_Protesto_CPF" ON "tbl_Protesto" ("CPF", "Descontinuar");
CREATE INDEX "IX_tbl_Protesto_CGC" ON "tbl_Protesto" ("CGC", "Descontinuar");
CREATE INDEX "IX_tbl_Restricoes_CPF" ON "tbl_Restricoes" ("CPF", "Descontinuar");
CREATE INDEX "IX_tbl_Restricoes_CGC" ON "tbl_Restricoes" ("CGC", "Descontinuar");
CREATE INDEX "IX_tbl_Bloqueio_CPF" ON "tbl_Bloqueio" ("CPF", "Descontinuar");
CREATE INDEX "IX_tbl_Bloqueio_CGC" ON "tbl_Bloqueio" ("CGC", "Descontinuar");
CREATE INDEX "IX_tbl_Estatisticas_Usuario" ON "tbl_Estatisticas" ("Usuario");
CREATE INDEX "IX_tbl_Estatisticas_Data" ON "tbl_Estatisticas" ("Data");
CREATE INDEX "IX_tbl_Estatisticas02_Usuario" ON "tbl_Estatisticas02" ("Usuario");
CREATE INDEX "IX_tbl_Estatisticas02_Consultado" ON "tbl_Estatisticas02" ("Consultado");
CREATE INDEX "IX_tbl_Estatisticas02_Numero" ON "tbl_Estatisticas02" ("Numero");
CREATE INDEX "IX_tbl_Estatisticas02_Data" ON "tbl_Estatisticas02" ("Data");
CREATE INDEX "IX_tbl_Estatisticas03_Usuario" ON "tbl_Estatisticas03" ("Usuario", "Data");
CREATE INDEX "IX_tbl_Estatisticas03_Empresa" ON "tbl_Estatisticas03" ("Empresa");
CREATE INDEX "IX_tbl_Estatisticas03_Data" ON "tbl_Estatisticas03" ("Data");

-- Legal settings of the desk (one row; none yet means the defaults): records five years past
-- their debt date are hidden, and a record shows only after its notice period.
CREATE TABLE "tbl_Parametros_Legais" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Ocultar_5_Anos" BOOLEAN NOT NULL DEFAULT 1,
  "Prazo_Comunicacao" SMALLINT NOT NULL DEFAULT 0
);

-- Every change of a legal setting: when, by whom, from what to what.
CREATE TABLE "tbl_Parametros_Legais_Log" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Data" DATETIME,
  "Usuario" VARCHAR(15),
  "Parametro" VARCHAR(60),
  "Anterior" VARCHAR(20),
  "Novo" VARCHAR(20)
);

-- The notice letter of each restriction record stored through the record screens, keyed by the
-- registry's table name and the record's ID: when the record was stored, the notice period in
-- force then, and when its letter was made (empty while pending).
CREATE TABLE "tbl_Comunicados" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Registro" VARCHAR(30),
  "Numero" INTEGER,
  "Data_Gravacao" DATETIME,
  "Prazo" SMALLINT,
  "Data_Comunicado" DATETIME,
  "Usuario" VARCHAR(15)
);
CREATE UNIQUE INDEX "IX_tbl_Comunicados_Registro" ON "tbl_Comunicados" ("Registro", "Numero");

-- Every printed document of the desk (consultation reports, statements, letters) with what it
-- says (Conteudo: the facts it stated, one "label<TAB>value" per line) and the authenticity code
-- printed on it: an HMAC-SHA-256 of these columns under the desk key.
CREATE TABLE "Tbl_Relatorios" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Tipo" VARCHAR(20),
  "Estatistica" INTEGER,
  "Data" DATETIME,
  "Usuario" VARCHAR(80),
  "Cliente" VARCHAR(120),
  "Consultado" VARCHAR(120),
  "Doc" VARCHAR(4),
  "Numero" VARCHAR(25),
  "Consulta" DATETIME,
  "Resumo" VARCHAR(64),
  "Codigo" VARCHAR(20),
  "Conteudo" MEMO TEXT
);

CREATE INDEX "IX_Tbl_Relatorios_Codigo" ON "Tbl_Relatorios" ("Codigo");

-- The desk key of the authenticity codes: 32 random bytes, made once, never shown.
CREATE TABLE "Tbl_ChaveBalcao" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Chave" BLOB
);

-- The consultations answered by caldrin-server: which client made each logged consultation
-- (only that client fetches its report) and the client's idempotency key, so that a request
-- repeated after a lost answer answers the same consultation instead of logging another.
-- Estatistica is the tbl_Estatisticas02 record; Data its date and time.
CREATE TABLE "tbl_Consultas_Servidor" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Estatistica" INTEGER,
  "Cliente" INTEGER,
  "Codigo" VARCHAR(30),
  "Chave" VARCHAR(100),
  "Data" DATETIME,
  "Doc" VARCHAR(4),
  "Numero" VARCHAR(25),
  "Consultado" VARCHAR(120)
);

CREATE INDEX "IX_tbl_Consultas_Servidor_Estatistica" ON "tbl_Consultas_Servidor" ("Estatistica");
CREATE INDEX "IX_tbl_Consultas_Servidor_Chave" ON "tbl_Consultas_Servidor" ("Chave");
CREATE INDEX "IX_tbl_Consultas_Servidor_Codigo" ON "tbl_Consultas_Servidor" ("Codigo", "Data");
-- One row per client holds a key: when two servers log the same request at once, the second
-- meets this index and answers the first one's consultation. Rows without a key stay free.
CREATE UNIQUE INDEX "UX_tbl_Consultas_Servidor_Chave" ON "tbl_Consultas_Servidor" ("Cliente", "Chave")
  WHERE "Chave" <> '';

-- The audit trail: every insert, change, discontinuation and deletion of the six registries,
-- the clients, the operator accounts and the legal settings, written in the change's own
-- transaction (rules/AuditTrail): who (Usuario, Estacao), when, which record, the values before
-- and after ("Coluna=valor" lines, never a password or its hash), and a SHA-256 (Hash) over the
-- previous entry's hash (Anterior) and this entry's columns.
CREATE TABLE "Tbl_Auditoria" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Data" DATETIME,
  "Usuario" VARCHAR(15),
  "Estacao" VARCHAR(60),
  "Tabela" VARCHAR(30),
  "Registro" INTEGER,
  "Operacao" VARCHAR(20),
  "Antes" MEMO TEXT,
  "Depois" MEMO TEXT,
  "Anterior" VARCHAR(64),
  "Hash" VARCHAR(64)
);

CREATE INDEX "IX_Tbl_Auditoria_Registro" ON "Tbl_Auditoria" ("Tabela", "Registro");
CREATE INDEX "IX_Tbl_Auditoria_Usuario" ON "Tbl_Auditoria" ("Usuario");
CREATE INDEX "IX_Tbl_Auditoria_Data" ON "Tbl_Auditoria" ("Data");

-- The trail's head: one row with the last entry's number and hash, updated with every entry
-- (where unchanged, so two workstations never append after the same entry), so that the last
-- entries cannot be removed unseen.
CREATE TABLE "Tbl_Auditoria_Topo" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Ultimo" INTEGER,
  "Hash" VARCHAR(64)
);

-- The desk's backup key: only the public half (X25519) and how the private half is derived
-- from the backup passphrase (Argon2id salt and limits). Copies are encrypted to it; the
-- passphrase, kept on paper, opens them (storage/BackupCipher).
CREATE TABLE "Tbl_ChaveBackup" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Chave_Publica" BLOB,
  "Sal" BLOB,
  "Ops" INTEGER,
  "Mem" INTEGER
);

-- The consultations of tbl_Estatisticas03 counted per operator and day, kept by the triggers
-- below in the log's own transaction, so that the day's count is one indexed row however long
-- the log grows. A row without its operator or day is not counted (no count ever asks for it);
-- a count that falls to zero leaves no row. The rows are the engine's to keep: nothing else
-- writes them (the upgrade fills the table once from the log). A day's count is the sum of its
-- parts: a file has one writer at a time and counts in part 0; on a server each connection
-- counts in a part of its own (the translation gives `0 AS "Parte"` the connection's), so that
-- connections logging at once never wait for each other's counter row.
CREATE TABLE "tbl_Estatisticas03_Dia" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Usuario" VARCHAR(50),
  "Data" DATETIME,
  "Parte" INTEGER NOT NULL DEFAULT 0,
  "Qtd" INTEGER NOT NULL DEFAULT 0
);

CREATE UNIQUE INDEX "UX_tbl_Estatisticas03_Dia" ON "tbl_Estatisticas03_Dia" ("Usuario", "Data", "Parte");

CREATE TRIGGER "TR_tbl_Estatisticas03_Conta" AFTER INSERT ON "tbl_Estatisticas03" FOR EACH ROW
WHEN (NEW."Usuario" IS NOT NULL AND NEW."Data" IS NOT NULL)
BEGIN
  INSERT INTO "tbl_Estatisticas03_Dia" ("Usuario", "Data", "Parte", "Qtd") SELECT NEW."Usuario", NEW."Data", 0 AS "Parte", 1 WHERE true ON CONFLICT ("Usuario", "Data", "Parte") DO UPDATE SET "Qtd" = "tbl_Estatisticas03_Dia"."Qtd" + 1;
END;

CREATE TRIGGER "TR_tbl_Estatisticas03_Desconta" AFTER DELETE ON "tbl_Estatisticas03" FOR EACH ROW
WHEN (OLD."Usuario" IS NOT NULL AND OLD."Data" IS NOT NULL)
BEGIN
  UPDATE "tbl_Estatisticas03_Dia" SET "Qtd" = "Qtd" - 1 WHERE "ID" = (SELECT "ID" FROM "tbl_Estatisticas03_Dia" WHERE "Usuario" = OLD."Usuario" AND "Data" = OLD."Data" AND "Qtd" > 0 ORDER BY "Parte" LIMIT 1);
  DELETE FROM "tbl_Estatisticas03_Dia" WHERE "Usuario" = OLD."Usuario" AND "Data" = OLD."Data" AND "Qtd" <= 0;
END;

-- A row moved to another operator or day leaves one count and joins the other.
CREATE TRIGGER "TR_tbl_Estatisticas03_Muda" AFTER UPDATE OF "Usuario", "Data" ON "tbl_Estatisticas03" FOR EACH ROW
WHEN (OLD."Usuario" IS DISTINCT FROM NEW."Usuario" OR OLD."Data" IS DISTINCT FROM NEW."Data")
BEGIN
  UPDATE "tbl_Estatisticas03_Dia" SET "Qtd" = "Qtd" - 1 WHERE "ID" = (SELECT "ID" FROM "tbl_Estatisticas03_Dia" WHERE "Usuario" = OLD."Usuario" AND "Data" = OLD."Data" AND "Qtd" > 0 ORDER BY "Parte" LIMIT 1);
  DELETE FROM "tbl_Estatisticas03_Dia" WHERE "Usuario" = OLD."Usuario" AND "Data" = OLD."Data" AND "Qtd" <= 0;
  INSERT INTO "tbl_Estatisticas03_Dia" ("Usuario", "Data", "Parte", "Qtd") SELECT NEW."Usuario", NEW."Data", 0 AS "Parte", 1 WHERE NEW."Usuario" IS NOT NULL AND NEW."Data" IS NOT NULL ON CONFLICT ("Usuario", "Data", "Parte") DO UPDATE SET "Qtd" = "tbl_Estatisticas03_Dia"."Qtd" + 1;
END;
