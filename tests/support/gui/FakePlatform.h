// Test doubles of the platform services: they record every call and answer from a script.
// Constructing one installs it; destroying it puts back the production services.
#pragma once

#include "platform/Platform.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

namespace caldrin::test {

struct ShownMessage
{
    QString caption, text;
    platform::Icon icon;
    unsigned buttons;
};

struct ShownChoice
{
    QString caption, text;
    platform::Icon icon;
    QStringList buttons;
};

class FakePlatform
{
public:
    FakePlatform();
    ~FakePlatform();

    // Message boxes: answered from `answers` in order; when it is empty the answer is Ok for an
    // Ok box, Yes for Yes/No, Ok for OK/Cancel. `onMessage` runs while the box "shows".
    std::vector<ShownMessage> messages;
    std::deque<platform::Button> answers;
    std::function<void(const ShownMessage &)> onMessage;
    QString lastText() const { return messages.empty() ? QString() : messages.back().text; }
    QStringList texts() const;

    // Boxes with captioned buttons: answered from `choiceAnswers` (an index), else 0.
    std::vector<ShownChoice> choices;
    std::deque<int> choiceAnswers;

    // Printing: each print dialog is confirmed or cancelled from `printAnswers` (default:
    // confirmed); a confirmed document is painted onto a PDF, kept in `printed`.
    std::deque<bool> printAnswers;
    QStringList printDialogs; // the document names the dialogs showed
    QList<QByteArray> printed;

    // Shell: openFile answers from `shellResults` (default 42, success).
    QStringList openedFiles, mailed, browsed;
    std::deque<int> shellResults;
    // Sound and video.
    QStringList sounds, videosOpened;
    int videoPlays = 0;
    QStringList missingVideos; // openVideo throws for these paths
    // Random: answers from `randoms` (each taken modulo the bound), else a counter.
    std::deque<std::uint32_t> randoms;
    // Clock: `nowValue` when set, else the real time.
    QDateTime nowValue;

private:
    struct Impl;
    Impl *d;
};

} // namespace caldrin::test
