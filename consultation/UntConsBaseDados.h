// The consultation screen FrmConsBaseDados: a subscribing client identifies itself by its code
// and password, the operator types the consulted CPF or CNPJ, and the six result grids show
// every record of the six registries for that document that is not discontinued. Each
// consultation of a registered party and each closing of the screen is recorded.
#pragma once

#include "consultation/ConsultationReport.h"
#include "controls/Edits.h"
#include "data/Filter.h"
#include "data/Value.h"
#include "shell/Screen.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <array>

class QMenuBar;

namespace caldrin::controls {
class DBGrid;
} // namespace caldrin::controls

namespace caldrin::consultation {

/// The screen's values kept in memory for the whole run; the next opening meets them again.
struct ConsultationValues
{
    /// Codigo_Cliente of the client whose code was accepted (0: none). It stands in for the
    /// client's password: the typed password is checked against that client's stored hash.
    std::int64_t ClienteAceito = 0;
    QString TipoDoc;               // "CPF" or "CGC" of the last registered document consulted
    QString NumDoc;                // its number, mask punctuation included
    std::int32_t QtdConsultas = 0; // ConsultarNovo since the last activation
    DateTime HoraIni;              // entering a document field, to the whole second; zero: none
    DateTime HoraFim;              // recording, to the whole second; zero: none
};
ConsultationValues &consultationValues();

/// The screen's entry fields: a masked (or plain) edit that tells when the operator enters it
/// (and, as every masked edit, when the operator leaves it).
class ConsultaEdit : public controls::MaskEdit
{
    Q_OBJECT
public:
    using controls::MaskEdit::MaskEdit;
    /// The text as the screen reads it (masked: picture with blanks).
    QString fieldText() const { return maskedText(); }

signals:
    void entered();

protected:
    void focusInEvent(QFocusEvent *e) override;
};

class TFrmConsBaseDados : public shell::Screen
{
    Q_OBJECT
public:
    explicit TFrmConsBaseDados(QWidget *parent = nullptr);
    ~TFrmConsBaseDados() override;

    // Actions.
    void ConsultarNovoExecute();
    void ReiniciarExecute();
    void LogoffExecute();
    void FecharExecute();
    void CadTeleBloqExecute();
    /// Ctrl+P, while a result is shown: the consultation's report, saved and offered.
    void ImprimirExecute();

    // Field events.
    void TxtCodConsBaseDadoExit();
    void TxtSenhaConsBaseDadoExit();
    void TxtCPFConsBaseDadoEnter();
    void TxtCPFConsBaseDadoExit();
    void TxtCGCConsBaseDadoEnter();
    void TxtCGCConsBaseDadoExit();

protected:
    void FormShow() override;
    void moveEvent(QMoveEvent *e) override;
    void FormActivate() override;
    void FormClose() override;

private:
    struct ResultPair
    {
        QLabel *label;
        controls::DBGrid *grid;
    };
    void buildMenu(QMenuBar *bar);
    void documentEntered(ConsultaEdit *other);
    /// One document excludes the other while it holds a typed character.
    void excludeOtherDocument(ConsultaEdit *changed, ConsultaEdit *other);
    void documentExit(ConsultaEdit *field, bool cpf);
    void fitWorkArea();
    void setResultsVisible(bool on);
    void setDocumentBackground(bool normal);
    void showLastLength();
    /// Ctrl+P is enabled exactly while a recorded result is shown.
    void updateImprimir();

    ConsultaEdit *TxtCodConsBaseDado = nullptr, *TxtSenhaConsBaseDado = nullptr;
    ConsultaEdit *TxtCPFConsBaseDado = nullptr, *TxtCGCConsBaseDado = nullptr;
    QLineEdit *TxtNomeX = nullptr, *TxtNomeY = nullptr;
    QLineEdit *TxtContador = nullptr, *TempoC = nullptr;
    QLabel *LblStatus = nullptr;
    QGroupBox *GbResultado = nullptr;
    std::array<ResultPair, 6> m_results{};
    bool m_closed = false;
    // Both document fields are open to a consultation (Ctrl+N, or the password accepted),
    // until a result is shown or the consultation is restarted.
    bool m_documentsOpen = false;
    // Codigo_Cliente of the client whose password was verified on this screen, the one named in
    // TxtNomeX (0: none). A registered document is shown and recorded only for such a client.
    std::int64_t m_verifiedClient = 0;
    // Ctrl+N with the client identified: the code and password may be left untouched.
    bool m_keepClient = false;
    int m_today = 0; // consultations this operator recorded today
    QAction *Imprimir = nullptr;
    QString m_verifiedClientUser; // User of the verified client
    QString m_verifiedClientName; // its Razao_Social
    // The result shown (statistic 0: none) and the registries' filters and the records kept
    // out that made it, put back before printing should a screen opened over this one have
    // changed them.
    ShownConsultation m_shown;
    struct ShownRows
    {
        Filter filter;
        bool filtered = false;
        std::vector<std::int64_t> hidden;
    };
    std::array<ShownRows, 6> m_resultFilters{};
};

} // namespace caldrin::consultation
