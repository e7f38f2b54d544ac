// The application object: the program's title, and the default error box for any exception
// that leaves an event handler, after which the program goes on.
#pragma once

#include <QApplication>

namespace caldrin::platform {

class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    /// Must run before the application object exists: the FFmpeg media backend plays the
    /// program's videos with the libraries Qt already depends on (unless the user chose one).
    static void prepareEnvironment();

    bool notify(QObject *receiver, QEvent *event) override;

    /// Loads Qt's Brazilian Portuguese translation (qtbase_pt_BR.qm); the constructor does it.
    bool installQtTranslation();
};

} // namespace caldrin::platform
