// The previous/next navigator buttons.
#include "controls/Navigator.h"
#include "data/Table.h"

#include <QStyle>

namespace caldrin::controls {

DBNavigatorButton::DBNavigatorButton(Kind kind, QWidget *parent) : QPushButton(parent), m_kind(kind)
{
    // The direction shows on the button and reaches screen readers.
    const bool prior = kind == Kind::Prior;
    setIcon(style()->standardIcon(prior ? QStyle::SP_ArrowLeft : QStyle::SP_ArrowRight));
    const QString name =
        prior ? QStringLiteral("Registro anterior") : QString::fromUtf8("Próximo registro");
    setToolTip(name);
    setAccessibleName(name);
    connect(this, &QPushButton::clicked, this, &DBNavigatorButton::move);
    updateEnabled();
}

void DBNavigatorButton::setDataSource(DataSource *ds)
{
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    m_ds = ds;
    if (ds) {
        for (auto sig : {&DataSource::opened, &DataSource::closed, &DataSource::scrolled,
                         &DataSource::stateChanged, &DataSource::dataChanged})
            connect(ds, sig, this, &DBNavigatorButton::updateEnabled);
    }
    updateEnabled();
}

void DBNavigatorButton::move()
{
    Table *t = m_ds ? m_ds->table() : nullptr;
    if (!t || !t->active())
        return;
    // The table object's moves settle the pending change first.
    if (m_kind == Kind::Prior)
        t->prior();
    else
        t->next();
    updateEnabled();
}

void DBNavigatorButton::updateEnabled()
{
    Table *t = m_ds ? m_ds->table() : nullptr;
    bool on = false;
    // A new record on a lookup table object that has read nothing: no row to go back to is
    // known, and knowing would mean reading the whole table.
    if (t && t->active() && !(t->state() == TableState::Insert && !t->rowsRead())) {
        const int count = t->recordCount();
        if (t->state() == TableState::Insert)
            on = m_kind == Kind::Prior && count > 0;
        else
            on = m_kind == Kind::Prior ? t->recNo() > 0 : t->recNo() >= 0 && t->recNo() < count - 1;
    }
    setEnabled(on);
}

} // namespace caldrin::controls
