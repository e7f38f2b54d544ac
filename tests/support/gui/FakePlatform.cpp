/*
 * Stands in for the platform services while a test runs: calls from the program are recorded in
 * the fake's public lists, and answers come from queues that the test fills beforehand. Each
 * queued answer is used once, in order, and an empty queue falls back to a fixed default.
 * Constructing the fake installs it and destroying it puts the defaults back, so it must live as
 * long as the code under test uses the services.
 */
#include "support/gui/FakePlatform.h"

#include <QBuffer>
#include <QPageSize>
#include <QPdfWriter>

#include <memory>
#include <stdexcept>

namespace caldrin::test {

using namespace caldrin::platform;

namespace {

// `buttons` is a set of bits, tested in the order Ok, Yes, No, Cancel: a Yes and No question is
// answered Yes, and a set with none of the four gives Ok.
Button defaultAnswer(unsigned buttons)
{
    if (buttons & Ok)
        return Ok;
    if (buttons & Yes)
        return Yes;
    if (buttons & No)
        return No;
    return buttons & Cancel ? Cancel : Ok;
}

} // namespace

// One object implements all seven services, which is why the constructor of the fake passes the
// same pointer seven times. The data stays in the owner, reached through f().
struct FakePlatform::Impl : Dialogs, Shell, Sound, Media, Random, Clock, Printing
{
    explicit Impl(FakePlatform *owner) : self(std::make_shared<FakePlatform *>(owner)) {}

    // Players may outlive the fake (a screen deleted after the test): they count only while
    // it is alive.
    std::shared_ptr<FakePlatform *> self;
    std::uint32_t counter = 0;

    FakePlatform &f() { return **self; }

    Button message(const QString &caption, const QString &text, Icon icon,
                   unsigned buttons) override
    {
        // Recorded before the callback, which receives the stored entry. The callback runs before
        // the queue is read, so it can still add the answer to this very message.
        f().messages.push_back({caption, text, icon, buttons});
        if (f().onMessage)
            f().onMessage(f().messages.back());
        if (f().answers.empty())
            return defaultAnswer(buttons);
        const Button b = f().answers.front();
        f().answers.pop_front();
        return b;
    }

    int choose(const QString &caption, const QString &text, Icon icon,
               const QStringList &buttons) override
    {
        f().choices.push_back({caption, text, icon, buttons});
        if (f().choiceAnswers.empty())
            return 0;
        const int answer = f().choiceAnswers.front();
        f().choiceAnswers.pop_front();
        return answer;
    }

    bool print(const QString &documentName,
               const std::function<void(QPagedPaintDevice &)> &paint) override
    {
        f().printDialogs << documentName;
        bool confirmed = true;
        if (!f().printAnswers.empty()) {
            confirmed = f().printAnswers.front();
            f().printAnswers.pop_front();
        }
        if (!confirmed)
            return false;
        QByteArray bytes;
        {
            // The inner block matters: QPdfWriter completes the document when it is destroyed, so
            // the bytes are whole only after the block ends.
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QPdfWriter writer(&buffer);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setResolution(300);
            paint(writer);
        }
        f().printed << bytes;
        return true;
    }

    int openFile(const QString &path) override
    {
        f().openedFiles << path;
        if (f().shellResults.empty())
            return 42;
        const int r = f().shellResults.front();
        f().shellResults.pop_front();
        return r;
    }
    void mail(const QString &mailto) override { f().mailed << mailto; }
    void browse(const QString &address) override { f().browsed << address; }

    void play(const QString &path) override { f().sounds << path; }

    class Player : public VideoPlayer
    {
    public:
        explicit Player(std::shared_ptr<FakePlatform *> owner) : m_owner(std::move(owner)) {}
        void play() override { count(); }
        void rewindAndPlay() override { count(); }
        void stop() override {}

    private:
        void count()
        {
            // The pointer is shared with the fake, whose destructor sets it to null; a player used
            // later then counts nothing instead of touching a deleted object.
            if (*m_owner)
                ++(*m_owner)->videoPlays;
        }
        std::shared_ptr<FakePlatform *> m_owner;
    };

    std::unique_ptr<VideoPlayer> openVideo(const QString &path, QWidget *) override
    {
        // An entry matches the whole path or its end after a slash: "a.avi" matches "/v/a.avi" but
        // not "/v/ba.avi". A missing video throws before it is recorded as opened.
        for (const QString &missing : f().missingVideos)
            if (path == missing || path.endsWith(QLatin1Char('/') + missing))
                throw std::runtime_error(
                    QStringLiteral("Arquivo de vídeo não encontrado: %1").arg(path).toStdString());
        f().videosOpened << path;
        return std::make_unique<Player>(self);
    }

    std::uint32_t uniform(std::uint32_t upper) override
    {
        // The counter moves on even when a queued value replaces it. With 7 queued and an upper
        // bound of 5, three calls give 7 % 5 = 2, then 1, then 2. An upper bound of 0 gives 0, as
        // the remainder would be undefined.
        std::uint32_t v = counter++;
        if (!f().randoms.empty()) {
            v = f().randoms.front();
            f().randoms.pop_front();
        }
        return upper == 0 ? 0 : v % upper;
    }

    QDateTime now() override
    {
        // Time is the real clock until the test sets a valid nowValue.
        return f().nowValue.isValid() ? f().nowValue : QDateTime::currentDateTime();
    }
};

FakePlatform::FakePlatform() : d(new Impl(this))
{
    install(Services{d, d, d, d, d, d, d});
}

FakePlatform::~FakePlatform()
{
    // The defaults are installed before the object behind the services is deleted, so the fake is
    // no longer the installed one by then. Players keep their share of the pointer, which outlives
    // `d` and now reads null.
    installDefaults();
    *d->self = nullptr;
    delete d;
}

QStringList FakePlatform::texts() const
{
    QStringList out;
    for (const auto &m : messages)
        out << m.text;
    return out;
}

} // namespace caldrin::test
