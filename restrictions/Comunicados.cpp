/*
 * Turns stored records into the letters owed about them: the notice to the person a record names,
 * and the correction to clients that consulted it. recordData flattens a registry row into a
 * RecordLetterData, and the other functions work from that copy, so the registry table may be
 * closed by then. pendingLetters finds records still owing a notice; letterDocument builds one,
 * and makeLetter or deliverLetter saves and stamps it. For corrections, consultationsSinceStored
 * gathers the recipients, and its result is passed to makeCorrections. Each document is filled
 * completely before it is authenticated, and authenticated before it is turned into a file.
 */
#include "restrictions/Comunicados.h"

#include "data/Filter.h"
#include "platform/Formats.h"
#include "reports/Authenticate.h"
#include "reports/Delivery.h"
#include "reports/ReportDocument.h"
#include "shell/Screens.h"

#include <QDir>

#include <algorithm>
#include <map>

namespace caldrin::restrictions {

namespace {

// Text of one cell as the letters print it. Null gives an empty string, which callers either skip
// or show as "não informado"; money and dates need their own formats, so they are picked out
// before the plain text fallback.
QString shownValue(const Table &t, int row, const char *column)
{
    const Value v = t.rowValue(row, column);
    if (v.isNull())
        return {};
    if (v.isCurrency())
        return platform::formatMoney(v.asCurrency().tenThousandths);
    if (v.isDateTime())
        return QString::fromStdString(v.asDateTime().toFullDate());
    return QString::fromStdString(t.rowText(row, column)).trimmed();
}

QString longDate(const DateTime &d)
{
    return QString::fromStdString(d.toFullDate());
}

/// The party's registration: by the record's CPF or CNPJ, which is what the record is about; by
/// its client code only when it holds no number (a code pointing at another registration must
/// not send the letter to that person). The table object is left with it current (or wherever
/// it was when none is found).
bool locateParty(Table &clients, const RecordLetterData &record)
{
    // Opened here so that callers may pass a closed table object; closing it stays with them,
    // after they have read the fields they need from the current record.
    clients.open();
    // A number that finds nobody ends the search with false: the client code is not tried as a
    // second chance.
    if (!record.document.isEmpty())
        return clients.locate(record.company ? "CGC" : "CPF", record.document.toStdString());
    // Code 0 stands for no party and is never searched for.
    return record.party != 0 && clients.locate("Codigo_Cliente", std::to_string(record.party));
}

// One-line address of the client current in the table object, so a successful locate must come
// first. Blank pieces take their separator with them: "Santos" and "SP" give "Santos/SP", "SP"
// alone gives "SP", and a client with no piece filled gives "não informado".
QString clientAddress(const Table &clients)
{
    const QString street = QString::fromStdString(clients.text("Endereco")).trimmed();
    const QString city = QString::fromStdString(clients.text("Cidade")).trimmed();
    const QString uf = QString::fromStdString(clients.text("UF")).trimmed();
    const QString cep = QString::fromStdString(clients.text("CEP")).trimmed();
    QStringList parts;
    if (!street.isEmpty())
        parts << street;
    QString place = city;
    if (!uf.isEmpty())
        place += (place.isEmpty() ? "" : "/") + uf;
    if (!place.isEmpty())
        parts << place;
    if (!cep.isEmpty())
        parts << "CEP " + cep;
    return parts.isEmpty() ? QString::fromUtf8("não informado") : parts.join(" - ");
}

/// The day a record's stored time counts from for the corrections.
std::optional<DateTime> storedSince(const legal::RecordFacts &f)
{
    // The order is the rule: the notice row's time wins, then the record's own entry date, then
    // the party's registration. The result can be empty when none is known, and
    // consultationsSinceStored then leaves no consultation out.
    if (f.notice)
        return f.notice->stored;
    if (f.entered)
        return f.entered;
    return f.partySince;
}

// Makes a client's name usable inside a file name: whatever is not a letter or digit becomes "_",
// so "A&B Ltda." gives "A_B_Ltda_". Accented letters stay, and the result is cut to 40 characters.
QString safeName(const QString &s)
{
    QString out;
    for (QChar c : s)
        out += c.isLetterOrNumber() ? c : QChar('_');
    return out.left(40);
}

// Shared by the notice and the correction, so both describe a record in the same words. It adds
// blocks to the document and therefore has to run before authenticate.
void addRecordSection(reports::ReportDocument &doc, const RecordLetterData &record)
{
    doc.addHeading(QString::fromUtf8("Registro"));
    doc.addField("Cadastro", QString::fromUtf8(record.registry ? record.registry->caption : ""));
    doc.addField(QString::fromUtf8("Número do registro"), QString::number(record.id));
    for (const auto &[label, value] : record.fields)
        doc.addField(label, value.isEmpty() ? QString::fromUtf8("não informado") : value);
    doc.addField("Credor / informante",
                 record.creditor.isEmpty() ? QString::fromUtf8("não informado") : record.creditor);
}

// File name stem for a notice, without folder or extension: record 12 gives "Comunicado-", the
// registry's table name and "-12". makeLetter and deliverLetter both use it, so the two ways of
// making a letter name it alike.
QString letterBaseName(const RecordLetterData &record)
{
    return QString("Comunicado-%1-%2")
        .arg(QString::fromUtf8(record.registry ? record.registry->table : "registro"))
        .arg(record.id);
}

// Marks the record's notice as made on the day of `now`, without the time. Call it after the file
// is saved; a record with no known registry has no table name to stamp under and is passed over.
void stampLetter(TModuloDados &dm, const RecordLetterData &record, const QDateTime &now,
                 const QString &login)
{
    if (record.registry)
        legal::letterMade(dm.CALDRIN(), record.registry->table, record.id,
                          platform::toDateTime(now.date()), login.toStdString());
}

/// What the authenticity code of a letter covers: who it names, and the record it concerns
/// (registry, number, date, amount) and where it was sent, as the letter states them.
ReportFacts facts(const char *kind, const RecordLetterData &record, const QString &party,
                  const QString &client, const QString &address, const QDateTime &now,
                  const QString &login)
{
    // These values must match what the letter prints, which is why callers pass in the name and
    // address they already put in the document instead of having them read again here.
    ReportFacts f;
    f.kind = kind;
    f.made = platform::toDateTime(now);
    f.operatorLogin = login.toStdString();
    f.client = client.toStdString();
    f.party = party.toStdString();
    f.doc = record.company ? "CGC" : "CPF";
    f.number = record.document.toStdString();
    f.stated.emplace_back("Endereço", address.toStdString());
    f.stated.emplace_back("Registro", std::string(record.registry ? record.registry->caption : "") +
                                          " nº " + std::to_string(record.id));
    // Every layout lists the record's date first; the amount where the registry has one.
    for (int i = 0; i < record.fields.size(); ++i) {
        // The first field is taken by position because its label differs between registries, the
        // amount by its label. A registry whose first field is itself "Valor" still states it
        // once.
        const auto &[label, value] = record.fields[i];
        if (i == 0 || label == QStringLiteral("Valor"))
            f.stated.emplace_back(label.toStdString(), value.isEmpty()
                                                           ? std::string("não informado")
                                                           : value.toStdString());
    }
    return f;
}

} // namespace

// Copies out of the row everything the letters need. `registry` must be open and `row` a valid
// index; the current record plays no part.
RecordLetterData recordData(const Table &registry, int row)
{
    RecordLetterData r;
    r.registry = registryOf(registry.tableName());
    r.id = registry.rowValue(row, "ID").asInteger();
    r.party = registry.rowValue(row, "Codigo_Cliente").asInteger();
    const QString cpf = QString::fromStdString(registry.rowText(row, "CPF")).trimmed();
    // The kind of document follows from which column is filled: a CPF wins, and a blank CPF means
    // company. With both blank the record counts as a company with an empty document, and
    // locateParty then falls back on the client code.
    r.company = cpf.isEmpty();
    r.document = r.company ? QString::fromStdString(registry.rowText(row, "CGC")).trimmed() : cpf;
    if (const RegistryEntry *l = r.registry) {
        for (const LetterLine &c : l->letter)
            r.fields.append({QString::fromUtf8(c.label), shownValue(registry, row, c.column)});
        QStringList who;
        // Slots of the creditor list may be null, and blank columns are skipped so that the join
        // leaves no stray " - ". With nothing filled the prefix is not written either: creditor
        // stays empty and the letter shows "não informado".
        for (const char *c : l->creditor) {
            if (c && !shownValue(registry, row, c).isEmpty())
                who << shownValue(registry, row, c);
        }
        if (!who.isEmpty())
            r.creditor = QString::fromUtf8(l->creditorPrefix) + who.join(" - ");
    }
    // No notice book is passed, so the notice stays empty here; consultationsSinceStored looks it
    // up when it needs it.
    r.facts = legal::factsOf(registry, row, nullptr);
    return r;
}

// Works in two passes: first the letter rows without a date are grouped by registry, then each
// registry involved is opened once and its records are matched by ID. This avoids reopening a
// table for every waiting letter.
QList<PendingLetter> pendingLetters(TModuloDados &dm)
{
    Table letters(dm.CALDRIN(), "TbComunicados", "tbl_Comunicados");
    letters.open();
    // Registry table name -> the waiting rows (record ID, stored, period).
    std::map<std::string, std::vector<std::tuple<std::int64_t, DateTime, int>>> waiting;
    for (int i = 0; i < letters.recordCount(); ++i) {
        // A filled Data_Comunicado means the letter was made; only rows where it is null are
        // waiting.
        if (!letters.rowValue(i, "Data_Comunicado").isNull())
            continue;
        waiting[letters.rowText(i, "Registro")].emplace_back(
            letters.rowValue(i, "Numero").asInteger(),
            letters.rowValue(i, "Data_Gravacao").asDateTime(),
            static_cast<int>(letters.rowValue(i, "Prazo").asInteger()));
    }
    letters.close();

    QList<PendingLetter> out;
    if (waiting.empty())
        return out;
    Table clients(dm.CALDRIN(), "TbCadCliente", "Tbl_Clientes");
    for (const RegistryEntry &reg : registries()) {
        // Going through the known registries, not the map, means that waiting rows naming an
        // unknown table are left out of the list.
        auto it = waiting.find(reg.table);
        if (it == waiting.end())
            continue;
        Table t(dm.CALDRIN(), "TbRegistro", reg.table);
        t.open();
        // Index from record ID to row number, so that each waiting letter is a lookup and not
        // another scan. The row numbers hold only while this table object stays open and
        // unchanged.
        std::map<std::int64_t, int> rowOf;
        for (int i = 0; i < t.recordCount(); ++i)
            rowOf[t.rowValue(i, "ID").asInteger()] = i;
        for (const auto &[id, stored, days] : it->second) {
            const auto r = rowOf.find(id);
            // A record deleted or discontinued since needs no notice any more.
            if (r == rowOf.end() || t.rowValue(r->second, "Descontinuar").asBoolean())
                continue;
            PendingLetter p;
            p.record = recordData(t, r->second);
            p.stored = stored;
            p.days = days;
            if (locateParty(clients, p.record))
                p.partyName = QString::fromStdString(clients.text("Razao_Social"));
            out.append(p);
        }
        t.close();
    }
    clients.close();
    // Oldest first; the stable sort keeps letters stored at the same moment in registry order,
    // then in the order of their letter rows.
    std::stable_sort(out.begin(), out.end(), [](const PendingLetter &a, const PendingLetter &b) {
        return a.stored < b.stored;
    });
    return out;
}

std::unique_ptr<reports::ReportDocument> letterDocument(TModuloDados &dm,
                                                        const RecordLetterData &record,
                                                        const QDateTime &now, const QString &login)
{
    const QDate day = now.date();
    Table clients(dm.CALDRIN(), "TbCadCliente", "Tbl_Clientes");
    const bool found = locateParty(clients, record);
    // Name and address are copied out now because the table object is closed just below. When
    // nobody is located the letter is still built, with an empty name and "não informado" as
    // address.
    const QString name = found ? QString::fromStdString(clients.text("Razao_Social")) : QString();
    const QString address = found ? clientAddress(clients) : QString::fromUtf8("não informado");
    clients.close();

    const reports::DeskHeader header = reports::deskHeader(dm.TbSIS);
    auto letter = std::make_unique<reports::ReportDocument>(
        header, QString::fromUtf8("Comunicado de Inclusão em Cadastro de Proteção ao Crédito"));
    reports::ReportDocument &doc = *letter;
    const DateTime today = platform::toDateTime(day);
    doc.addField("Data", longDate(today));
    doc.addField(QString::fromUtf8("Destinatário"), name);
    doc.addField(record.company ? "CNPJ" : "CPF", record.document);
    doc.addField(QString::fromUtf8("Endereço"), address);
    doc.addSpace();
    doc.addParagraph(QString::fromUtf8(
        "Prezado(a) Senhor(a),\nEm cumprimento ao artigo 43, § 2º, do Código de Defesa do "
        "Consumidor (Lei nº 8.078/1990), comunicamos que foi solicitada a abertura do registro "
        "abaixo em seu nome em nosso cadastro de proteção ao crédito."));
    addRecordSection(doc, record);

    const legal::Notice *notice =
        record.registry
            ? legal::NoticeBook::of(dm.CALDRIN()).find(record.registry->table, record.id)
            : nullptr;
    // Without a notice row the waiting period is 0, so the record shows from today and the "dias
    // após" phrase is dropped. With 10 days, a letter made on the 5th names the 15th and adds ",
    // 10 dias após a data deste comunicado".
    const int days = notice ? notice->days : 0;
    const DateTime from = legal::addDays(today, days);
    doc.addHeading(QString::fromUtf8("Quando o registro será exibido"));
    doc.addParagraph(
        QString::fromUtf8("O registro poderá ser exibido nas consultas a partir de %1%2.")
            .arg(longDate(from),
                 days > 0 ? QString::fromUtf8(", %1 dias após a data deste comunicado").arg(days)
                          : QString()));
    doc.addHeading(QString::fromUtf8("Como contestar"));
    // Each piece begins with a space and ends with a comma to fit between "central," and " ou por
    // escrito". With a phone only, the sentence reads "central, pelo telefone X, ou por escrito";
    // with neither, "central, ou por escrito".
    QString contact;
    if (!header.phone.trimmed().isEmpty())
        contact += QString::fromUtf8(" pelo telefone ") + header.phone.trimmed() + ",";
    if (!header.email.trimmed().isEmpty())
        contact += QString::fromUtf8(" pelo e-mail ") + header.email.trimmed() + ",";
    doc.addParagraph(
        QString::fromUtf8("Se não reconhecer a dívida, se ela já estiver paga ou se houver erro "
                          "nas informações, V. Sa. poderá contestá-la ou pedir a sua correção "
                          "junto a esta central,%1 ou por escrito no endereço do cabeçalho, "
                          "apresentando os documentos que tiver, de preferência antes da data "
                          "acima. Havendo erro, o registro será corrigido e a correção comunicada "
                          "a quem tiver recebido a informação (artigo 43, § 3º, do Código de "
                          "Defesa do Consumidor). Procure também o credor para regularizar a "
                          "dívida.")
            .arg(contact));
    // Comes last because the code covers the content: a block added after this call would be
    // printed without being covered by it.
    reports::authenticate(doc, dm.CALDRIN(),
                          facts(kindNotice, record, name, QString(), address, now, login));
    return letter;
}

QString makeLetter(TModuloDados &dm, const RecordLetterData &record, const QDateTime &now,
                   const QString &login)
{
    // The letter's code, its file and its stamp: all three or none.
    QString path;
    // The steps run inside the callback so that an exception from any of them, such as a failed
    // save, also undoes the logged code. The path joins `saved` only once its file exists, and the
    // stamp follows the save.
    reports::logWithFiles(dm.CALDRIN(), [&](QStringList &saved) {
        const auto doc = letterDocument(dm, record, now, login);
        path = reports::reportPath(letterBaseName(record), homePlace::letters);
        reports::saveFile(doc->toPdf(), path);
        saved << path;
        stampLetter(dm, record, now, login);
    });
    return path;
}

QString deliverLetter(TModuloDados &dm, const RecordLetterData &record, const QDateTime &now,
                      const QString &login)
{
    const auto doc = letterDocument(dm, record, now, login);
    // An empty path means that no file was saved; the record is then not stamped.
    const QString path = reports::deliver(*doc, letterBaseName(record), homePlace::letters);
    if (!path.isEmpty())
        stampLetter(dm, record, now, login);
    return path;
}

QList<ClientConsultations> consultationsSinceStored(TModuloDados &dm,
                                                    const RecordLetterData &record)
{
    // A working copy, since the record is const and its notice was left empty by recordData. The
    // notice is read now because its stored time takes precedence in storedSince.
    legal::RecordFacts facts = record.facts;
    if (record.registry)
        facts.notice = legal::NoticeBook::of(dm.CALDRIN()).find(record.registry->table, record.id);
    const std::optional<DateTime> since = storedSince(facts);

    Table stats(dm.CALDRIN(), "TbEstatistica02", "tbl_Estatisticas02");
    // Set before opening, so the loop below meets only consultations of this record's document.
    stats.setFilter(Filter::of({Filter::equals("Numero", record.document.toStdString())}));
    stats.setFiltered(true);
    stats.open();
    QList<ClientConsultations> out;
    for (int i = 0; i < stats.recordCount(); ++i) {
        const DateTime d = stats.rowValue(i, "Data").asDateTime();
        const DateTime h = stats.rowValue(i, "Hora").asDateTime();
        // Day and time sit in separate columns and are joined for the comparison: a consultation
        // at 14:30 on the day the record was stored at 15:00 is left out, one at 15:00 exactly is
        // kept.
        const DateTime at{d.year, d.month, d.day, h.hour, h.minute, h.second};
        if (since && at < *since)
            continue;
        const QString client = QString::fromStdString(stats.rowText(i, "Empresa")).trimmed();
        // Clients are told apart by their trimmed name alone. The linear search over a list,
        // instead of a map, keeps them in the order in which they first appear.
        auto it = std::find_if(out.begin(), out.end(),
                               [&](const ClientConsultations &c) { return c.client == client; });
        if (it == out.end()) {
            out.append({client, {}});
            // Appending may move the list's storage, so the old iterator is dropped and taken
            // again at the new last element.
            it = out.end() - 1;
        }
        it->when.append(
            QDateTime(QDate(at.year, at.month, at.day), QTime(at.hour, at.minute, at.second)));
    }
    stats.close();
    return out;
}

QStringList makeCorrections(TModuloDados &dm, const RecordLetterData &record,
                            const QList<ClientConsultations> &clients, const QDateTime &now,
                            const QString &login)
{
    Table parties(dm.CALDRIN(), "TbCadCliente", "Tbl_Clientes");
    // The consulted person's name must be read before the loop: the loop moves this same table
    // object to each receiving client.
    const bool found = locateParty(parties, record);
    const QString partyName =
        found ? QString::fromStdString(parties.text("Razao_Social")) : QString();
    const reports::DeskHeader header = reports::deskHeader(dm.TbSIS);
    // Every letter's code is committed with its file, or none of them is.
    QStringList paths;
    reports::logWithFiles(dm.CALDRIN(), [&](QStringList &saved) {
        for (const ClientConsultations &c : clients) {
            // Stays empty when no client carries that name. The letter then has no address line,
            // while the facts behind its code state "não informado".
            QString address;
            if (parties.locate("Razao_Social", c.client.toStdString()))
                address = clientAddress(parties);
            reports::ReportDocument doc(header, QString::fromUtf8("Comunicação de Correção"));
            doc.addField("Data", longDate(platform::toDateTime(now.date())));
            doc.addField(QString::fromUtf8("Destinatário"), c.client);
            if (!address.isEmpty())
                doc.addField(QString::fromUtf8("Endereço"), address);
            doc.addSpace();
            doc.addParagraph(
                QString::fromUtf8(
                    "Prezados Senhores,\nEm cumprimento ao artigo 43, § 3º, do Código de Defesa do "
                    "Consumidor (Lei nº 8.078/1990), comunicamos que o registro abaixo, informado "
                    "a V. "
                    "Sas. nas consultas relacionadas, foi corrigido: em %1 deixou de constar do "
                    "nosso "
                    "cadastro de proteção ao crédito. Pedimos que a informação recebida seja "
                    "desconsiderada.")
                    .arg(longDate(platform::toDateTime(now.date()))));
            doc.addHeading("Consultado");
            doc.addField("Nome", partyName);
            doc.addField(record.company ? "CNPJ" : "CPF", record.document);
            addRecordSection(doc, record);
            doc.addHeading(QString::fromUtf8("Consultas em que o registro foi informado"));
            QList<QStringList> rows;
            for (const QDateTime &w : c.when)
                rows.append(
                    {longDate(platform::toDateTime(w.date())), platform::formatLongTime(w.time())});
            doc.addTable({"Data", "Hora"}, rows);
            // The consultation table is already in the document at this point, so the code covers
            // the listed dates and times as well.
            reports::authenticate(
                doc, dm.CALDRIN(),
                facts(kindCorrection, record, partyName, c.client,
                      address.isEmpty() ? QString::fromUtf8("não informado") : address, now,
                      login));
            // The client's name is part of the file name because one record can produce a letter
            // for each of several clients.
            const QString path = reports::reportPath(
                QString("Correcao-%1-%2-%3")
                    .arg(QString::fromUtf8(record.registry ? record.registry->table : "registro"))
                    .arg(record.id)
                    .arg(safeName(c.client)),
                homePlace::corrections);
            reports::saveFile(doc.toPdf(), path);
            saved << path;
        }
        // Reached only after every letter was saved; an exception in the loop skips it and leaves
        // the function without returning any path. An empty client list gives an empty result.
        paths = saved;
    });
    parties.close();
    return paths;
}

} // namespace caldrin::restrictions
