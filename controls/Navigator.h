// The previous / next navigator buttons of the record screens.
#pragma once

#include "controls/DataSource.h"

#include <QPointer>
#include <QPushButton>

namespace caldrin::controls {

class DBNavigatorButton : public QPushButton
{
    Q_OBJECT
public:
    enum class Kind { Prior, Next };
    explicit DBNavigatorButton(Kind kind, QWidget *parent = nullptr);
    void setDataSource(DataSource *ds);

private:
    void updateEnabled();
    void move();
    Kind m_kind;
    QPointer<DataSource> m_ds;
};

} // namespace caldrin::controls
