// caldrin-server: the desk's consultation API and the public check of authenticity codes, over
// the home folder's database (the same PostgreSQL server as the workstations, or the SQLite file
// of a one-machine desk). No widgets; Qt's offscreen platform paints the reports.
//
//   caldrin-server [--home DIR] [--listen ADDRESS:PORT] [--check]
//
// While it serves it holds the home's lock shared, as the program does. SIGTERM or SIGINT stops
// it gracefully: no new connection is taken, the requests in flight are
// answered, the closing statistics record is written, and it exits 0.
#include "data/DataError.h"
#include "data/Database.h"
#include "platform/ErrorLog.h"
#include "server/HttpServer.h"
#include "server/Service.h"
#include "server/web/ClientPages.h"
#include "storage/Connect.h"
#include "storage/HomeLock.h"
#include "storage/ServerSettings.h"
#include "tools/Help.h"

#include <QGuiApplication>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <pthread.h>
#include <thread>

namespace {

using namespace caldrin;

struct Arguments
{
    bool check = false;
    std::string home, listen;
};

// "127.0.0.1:8080", "[::1]:8080", ":8080" (the settings' address).
bool splitListen(const std::string &text, ServerSettings &s)
{
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos)
        return false;
    std::string address = text.substr(0, colon);
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']')
        address = address.substr(1, address.size() - 2);
    const std::string port = text.substr(colon + 1);
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int n = std::stoi(port);
    if (n > 65535)
        return false;
    if (!address.empty())
        s.address = address;
    s.port = n;
    return true;
}

int fail(const std::string &message)
{
    std::cerr << "caldrin-server: " << message << "\n";
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // The time zone is read once: with TZ unset the C library looks at /etc/localtime again at
    // every reading of the clock, a file system call per reading on every request thread. A
    // change of the machine's zone then takes a restart of the server.
    if (!std::getenv("TZ"))
        setenv("TZ", ":/etc/localtime", 0);
    Arguments args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--check") {
            args.check = true;
        } else if ((a == "--home" || a == "--listen") && i + 1 < argc) {
            (a == "--home" ? args.home : args.listen) = argv[++i];
        } else if (a == "--help" || a == "-h") {
            std::cout << admin::serverUsageText();
            return 0;
        } else if (a == "--version") {
            std::cout << "caldrin-server " << CALDRIN_VERSION << "\n";
            return 0;
        } else {
            std::cerr << "caldrin-server: opção desconhecida \"" << a << "\"\n"
                      << admin::serverUsageText();
            return 2;
        }
    }
    if (!args.home.empty())
        setenv("CALDRIN_HOME", args.home.c_str(), 1);
    std::string home;
    ServerSettings settings;
    try {
        home = homeFolder();
        settings = readServerSettings(home);
    } catch (const DataError &e) {
        return fail(e.what());
    }
    if (!args.listen.empty() && !splitListen(args.listen, settings))
        return fail("--listen espera ENDEREÇO:PORTA, por exemplo 127.0.0.1:8080");
    const std::vector<std::string> problems = serverSettingsProblems(settings);
    for (const std::string &p : problems)
        std::cerr << "caldrin-server: " << serverSettingsPath(home) << ": " << p << "\n";
    if (!problems.empty())
        return 1;
    if (args.check) {
        try {
            const auto db = openHome(home);
            db->engine().schemaVersion();
        } catch (const DataError &e) {
            return fail(e.what());
        }
        std::cout << "Configuração válida: " << (settings.tls() ? "https" : "http") << "://"
                  << settings.address << ":" << settings.port << ", banco de dados acessível.\n";
        return 0;
    }

    // Held shared, as every workstation holds it: caldrin-admin restore, upgrade and copy wait
    // for the server to stop instead of changing the database under it.
    HomeLock homeLock;
    switch (homeLock.tryLock(databasePath(home), HomeLock::Mode::Shared)) {
    case HomeLock::Result::Taken:
        break;
    case HomeLock::Result::Busy:
        return fail("o banco de dados está sendo restaurado ou atualizado pelo caldrin-admin "
                    "(restore, upgrade ou copy); inicie o servidor quando o comando terminar");
    case HomeLock::Result::Failed:
        // A file system that cannot lock costs only the restore's safeguard, as for the program.
        std::cerr << "caldrin-server: sem a trava da pasta: " << homeLock.error() << "\n";
        break;
    }

    // Every thread made from here on leaves SIGTERM and SIGINT to the one that waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    platform::setLogHome(QString::fromStdString(home));
    platform::setLogName(QStringLiteral("caldrin-server.log"));
    platform::setLogOperator(QString::fromLatin1(server::serviceLogin));

    try {
        server::Service service(home, settings);
        // Qt paints on its main thread; a request thread waits for its report there.
        service.setPainter([&app](const std::function<void()> &job) {
            std::exception_ptr failure;
            QMetaObject::invokeMethod(
                &app,
                [&] {
                    try {
                        job();
                    } catch (...) {
                        failure = std::current_exception();
                    }
                },
                Qt::BlockingQueuedConnection);
            if (failure)
                std::rethrow_exception(failure);
        });
        server::HttpServer http(service);
        server::registerApi(http.routes(), service);
        web::registerClientPages(http, service);
        const int port = http.bind(settings.address, settings.port);
        const std::string address =
            std::string(http.tls() ? "https" : "http") + "://" +
            (settings.address.find(':') != std::string::npos ? "[" + settings.address + "]"
                                                             : settings.address) +
            ":" + std::to_string(port);
        platform::logFailure(
            QStringLiteral("caldrin-server iniciado em %1").arg(QString::fromStdString(address)));

        std::thread listener([&] {
            http.run();
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        });
        std::atomic<bool> signalled = false;
        std::thread stopper([&] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            signalled = true;
            http.stop();
        });
        std::cout << "caldrin-server escutando em " << address << std::endl;
        app.exec();
        listener.join();
        // The listener ended by itself (a failure of the socket): wake the waiter.
        if (!signalled)
            pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
        platform::logFailure(QStringLiteral("caldrin-server parado"));
    } catch (const std::exception &e) {
        platform::logFailure(e);
        return fail(e.what());
    }
    return 0;
}
