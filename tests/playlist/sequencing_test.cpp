// Playback sequencing against the engine's offline backend: the playlist with its own player and the
// controller's reactions, driven without a window.
#include <gtest/gtest.h>

#include "audio/engine/backend.h"
#include "audio/engine/engine.h"
#include "audio/player.h"
#include "playlist/playlist.h"
#include "playlist/playlistcontroller.h"
#include "qt_wait.h"
#include "test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

using namespace sonavo::playlist;
using namespace sonavo::playlist::test;
using sonavo::audio::engine::Engine;
using sonavo::audio::engine::OfflineBackend;
using sonavo::library::at_File;
using sonavo::library::at_Url;
using sonavo::test::WaitUntil;

namespace {

QTemporaryDir& folder()
{
    // A static temporary dir shared by all tests in the process, so each WAV file is written only
    // once.
    static QTemporaryDir dir;
    return dir;
}

QString wav(const QString& name, double seconds = 2.0)
{
    const QString path = folder().filePath(name);
    // An existing file is reused as it is, so a later call with the same name and another length
    // still gets the first file.
    if (!QFile::exists(path)) writeFile(path, wavBytes(seconds));
    return path;
}

std::unique_ptr<TAudioFile> fileRecord(const QString& path, const QString& titel = {}, int dauer = 0)
{
    auto f = std::make_unique<TAudioFile>();
    f->SetAudioType(at_File);
    f->SetPfad(path);
    // An empty title falls back to the file name; the duration defaults to 0.
    f->SetTitel(titel.isEmpty() ? QFileInfo(path).fileName() : titel);
    f->SetDauer(dauer);
    f->UpdateAudioDataString();
    return f;
}

struct Rig
{
    // The engine owns the backend after the move; this raw pointer is kept only to reach it.
    OfflineBackend* backend;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<TPlaylist> pl;
    std::mutex mutex;
    // Pairs of (typ, status) passed to the player callback; sequencing() keeps the statuses whose
    // typ is -1.
    std::vector<std::pair<int, TPlaylistStatus>> events;

    Rig()
    {
        auto b = std::make_unique<OfflineBackend>();
        b->setOutputs({{"Hauptausgabe", true}, {"Kopfhörer", false}});
        backend = b.get();
        engine = std::make_unique<Engine>(std::move(b));
        pl = std::make_unique<TPlaylist>(engine.get());
        pl->InitAndSetPlayer(
            1, 2, 0,
            [this](int typ, TPlaylistStatus s) {
                // The mutex guards events between this callback and the readers below.
                std::lock_guard lock(mutex);
                events.emplace_back(typ, s);
            },
            QString());
        pl->Player()->SetSlidemodus(false);
    }
    // Members are destroyed in reverse order, which would destroy events and the mutex before pl.
    // Resetting pl first makes the callback's targets outlive it.
    ~Rig() { pl.reset(); }

    // Entries: "ok" a playable two-second file, "missing" a file that does not exist.
    void fill(const std::vector<std::string>& kinds)
    {
        int n = 0;
        for (const auto& k : kinds) {
            const QString name = QStringLiteral("e%1.wav").arg(n++);
            // Names follow the position, so an "ok" at position n is e<n>.wav; a missing entry
            // points at a file that is never written.
            pl->Add(fileRecord(k == "ok" ? wav(name) : folder().filePath(QStringLiteral("missing-") + name)));
        }
    }

    void render(int frames)
    {
        // Two floats per frame for the stereo buffer. The tests pass 44100 * 2 + 10 frames to run
        // just past the end of a two-second file.
        std::vector<float> out(size_t(frames) * 2);
        engine->renderOffline(1, out.data(), frames);
        // Waits so that reactions queued by the render have run before the test checks state.
        engine->waitForSyncs();
    }

    std::vector<TPlaylistStatus> sequencing()
    {
        std::lock_guard lock(mutex);
        std::vector<TPlaylistStatus> r;
        for (const auto& [typ, s] : events)
            if (typ == -1) r.push_back(s);
        return r;
    }
    void clearEvents()
    {
        std::lock_guard lock(mutex);
        events.clear();
    }
};

TEST(Sequencing, RandomChoiceAvoidsTheCurrentAndPreviousEntry)
{
    // With one entry the only choice is 0. With two, the current entry is never repeated. With
    // five, the previous entry is avoided as well.
    for (int count : {1, 2, 5}) {
        Rig r;
        r.fill(std::vector<std::string>(size_t(count), "ok"));
        r.pl->SetPlayingRandom(true);
        r.pl->SeedRandom(7);
        std::set<int> seen;
        for (int i = 0; i < 40; ++i) {
            const int before1 = r.pl->PlayingIndex1(), before2 = r.pl->PlayingIndex2();
            ASSERT_TRUE(r.pl->Play(-1, false, 0, false)) << count;
            const int now = r.pl->PlayingIndex1();
            seen.insert(now);
            // Each random play moves the old index1 to index2.
            EXPECT_EQ(r.pl->PlayingIndex2(), before1);
            EXPECT_TRUE(count == 1 ? now == 0 : now != before1) << count;
            EXPECT_TRUE(count <= 2 || now != before2) << count;
        }
        // After 40 draws, every entry has been chosen at least once.
        EXPECT_EQ(int(seen.size()), count);
    }
}

TEST(Sequencing, RandomWithoutPlayableEntryGivesUpSilently)
{
    Rig r;
    r.fill({"missing", "missing", "missing"});
    r.pl->SetPlayingRandom(true);
    // Every entry is missing, yet index1 ends on one of them and the status is plsErrFile.
    EXPECT_FALSE(r.pl->Play(-1, true, 0, false));
    EXPECT_GE(r.pl->PlayingIndex1(), 0);
    EXPECT_LT(r.pl->PlayingIndex1(), 3);
    EXPECT_EQ(r.pl->Status(), plsErrFile);
    EXPECT_FALSE(r.pl->PlayNext(true));                               // random: a new choice, also failing
    EXPECT_EQ(r.sequencing(), std::vector<TPlaylistStatus>{plsNext}); // never plsEndList in random mode
}

TEST(Sequencing, ExplicitIndexIsIgnoredInRandomModeUnlessStopAfterTitle)
{
    Rig r;
    r.fill({"ok", "ok", "ok", "ok"});
    r.pl->SetPlayingRandom(true);
    r.pl->SetPlayingIndex1(2);
    r.pl->SetPlayingIndex2(1);
    ASSERT_TRUE(r.pl->Play(2, false, 0, false));
    EXPECT_NE(r.pl->PlayingIndex1(), 2);
    // With the last argument true, the given index is honoured despite random mode.
    ASSERT_TRUE(r.pl->Play(2, false, 0, true));
    EXPECT_EQ(r.pl->PlayingIndex1(), 2);
    // Without an index, the same mode plays nothing and keeps index 2.
    EXPECT_FALSE(r.pl->Play(-1, false, 0, true));
    EXPECT_EQ(r.pl->PlayingIndex1(), 2);
}

TEST(Sequencing, NextSkipsUnplayableEntriesAndReportsTheEnd)
{
    struct Case
    {
        std::vector<std::string> kinds;
        int start;
        bool result;
        int index;
        std::vector<TPlaylistStatus> events;
    };
    // The index expected after a failure is the last entry tried. An empty list reports the end
    // with index -1.
    const std::vector<Case> cases = {
        {{"ok", "missing", "ok"}, 0, true, 2, {plsNext}},
        {{"ok", "missing", "missing"}, 0, false, 2, {plsNext, plsEndList}},
        {{"ok", "ok"}, 1, false, 1, {plsNext, plsEndList}},
        {{}, -1, false, -1, {plsNext, plsEndList}},
    };
    for (const Case& c : cases) {
        Rig r;
        r.fill(c.kinds);
        r.pl->SetPlayingIndex1(c.start);
        EXPECT_EQ(r.pl->PlayNext(true), c.result) << c.kinds.size();
        EXPECT_EQ(r.pl->PlayingIndex1(), c.index);
        EXPECT_EQ(r.sequencing(), c.events);
    }
}

TEST(Sequencing, PreviousWalksBackAndDoesNothingAtTheTop)
{
    Rig r;
    r.fill({"ok", "missing", "ok"});
    r.pl->SetPlayingIndex1(0);
    // At the top there is nothing before it: false, and no event.
    EXPECT_FALSE(r.pl->PlayPrevious());
    EXPECT_TRUE(r.sequencing().empty());
    r.pl->SetPlayingIndex1(2);
    // From 2, the missing entry 1 is skipped and 0 plays.
    EXPECT_TRUE(r.pl->PlayPrevious());
    EXPECT_EQ(r.pl->PlayingIndex1(), 0);
    EXPECT_EQ(r.pl->Status(), plsPlay);
    EXPECT_EQ(r.sequencing(), std::vector<TPlaylistStatus>{plsPrev});
}

TEST(Sequencing, EmptyListPlaysNothing)
{
    Rig r;
    EXPECT_FALSE(r.pl->Play(0, true, 0, false));
    EXPECT_FALSE(r.pl->Play(-1, true, 0, false));
    EXPECT_EQ(r.pl->PlayingIndex1(), -1);
    // A playlist with no engine has no player: play calls fail, the volume is 0 and there are no
    // extensions.
    TPlaylist noPlayer(nullptr);
    noPlayer.Add(fileRecord(wav("a.wav")));
    EXPECT_FALSE(noPlayer.Play(0, true, 0, false));
    EXPECT_FALSE(noPlayer.PlayNext(true));
    EXPECT_EQ(noPlayer.Volume(), 0.0);
    EXPECT_TRUE(noPlayer.ValidExtensions().isEmpty());
}

TEST(Controller, EndOfTitleStartsTheNextAndEndOfListOpensTheTop)
{
    // The run with endless set to true drives SetPlayingShuffle.
    for (bool endless : {false, true}) {
        Rig r;
        r.fill({"ok", "ok"});
        TPlaylistController c(*r.pl);
        r.pl->SetPlayingShuffle(endless);
        ASSERT_TRUE(r.pl->Play(0, true, 0, false));
        // Two seconds plus ten frames at 44100 frames per second passes the end of a two-second
        // entry.
        r.render(44100 * 2 + 10); // to the end of entry 0
        ASSERT_TRUE(WaitUntil([&] { return r.pl->PlayingIndex1() == 1 && r.pl->Status() == plsPlay; }));
        r.render(44100 * 2 + 10); // to the end of entry 1, the last
        if (endless) {
            ASSERT_TRUE(WaitUntil([&] { return r.pl->PlayingIndex1() == 0 && r.pl->Status() == plsPlay; }));
        } else {
            ASSERT_TRUE(WaitUntil([&] { return r.pl->PlayingIndex1() == 0; }));
            // At the end of the list without endless play, the first entry is opened but not
            // started, and the shuffle timer is idle.
            EXPECT_EQ(r.pl->Status(), plsStop); // opened, not started
            EXPECT_EQ(r.pl->Player()->MainFilename(), wav("e0.wav").toStdString());
            EXPECT_FALSE(c.TimerPlayShuffle().isActive());
        }
    }
}

TEST(Controller, EndlessPlayContinuesAfterAnUnplayableFirstEntry)
{
    Rig r;
    r.fill({"missing", "ok", "ok"});
    TPlaylistController c(*r.pl);
    r.pl->SetPlayingShuffle(true);
    // After entry 2 ends, endless play wraps to the missing entry 0 and moves on to 1.
    ASSERT_TRUE(r.pl->Play(2, true, 0, false));
    r.render(44100 * 2 + 10);
    ASSERT_TRUE(WaitUntil([&] { return r.pl->PlayingIndex1() == 1 && r.pl->Status() == plsPlay; }));
}

TEST(Controller, StopAfterTitleOpensTheNextAndPlayPauseStartsExactlyIt)
{
    Rig r;
    r.fill({"ok", "ok", "ok", "ok"});
    TPlaylistController c(*r.pl);
    r.pl->SetStopAfterTitle(true);
    ASSERT_TRUE(r.pl->Play(0, true, 0, false));
    r.render(44100 * 2 + 10);
    ASSERT_TRUE(WaitUntil([&] { return r.pl->PlayingIndex1() == 1; }));
    // With stop after title, the next entry is opened but not played.
    EXPECT_NE(r.pl->Status(), plsPlay);
    r.pl->SetPlayingRandom(true); // play/pause still takes exactly the opened entry
    c.PlayPause();
    EXPECT_EQ(r.pl->PlayingIndex1(), 1);
    EXPECT_EQ(r.pl->Status(), plsPlay);
}

TEST(Controller, PlayPauseCycleAndRestartAfterStop)
{
    Rig r;
    r.fill({"ok", "ok"});
    TPlaylistController c(*r.pl);
    r.pl->SavePlayingTime = true;
    r.pl->SetPlayingIndex1(0);
    c.PlayPause();
    EXPECT_EQ(r.pl->Status(), plsPlay);
    c.PlayPause();
    EXPECT_EQ(r.pl->Status(), plsPause);
    c.PlayPause();
    EXPECT_EQ(r.pl->Status(), plsPlay);
    r.pl->SetPlayingTime(1.5);
    c.Stop();
    EXPECT_EQ(r.pl->Status(), plsStop);
    // The remembered time is not used after an explicit Stop: the title starts again from 0.
    c.PlayPause(); // after a stop: from the beginning, even with SavePlayingTime
    EXPECT_EQ(r.pl->Status(), plsPlay);
    EXPECT_LT(r.pl->PlayingTime(), 0.1);
}

TEST(Controller, StartUpRestoreResumesAtTheRememberedPosition)
{
    Rig r;
    r.fill({"ok", "ok"});
    TPlaylistController c(*r.pl);
    r.pl->SavePlayingTime = true;
    // Index 7 and 3 are both out of range for two entries, so they become 0 and -1; the time of
    // 1.25 s is kept.
    r.pl->RestorePlayingPosition(7, 3, 1.25); // index out of range: 0 and -1
    EXPECT_EQ(r.pl->PlayingIndex1(), 0);
    EXPECT_EQ(r.pl->PlayingIndex2(), -1);
    EXPECT_NEAR(r.pl->PlayingTime(), 1.25, 0.01);
    c.PlayPause();
    EXPECT_EQ(r.pl->Status(), plsPlay);
    // PlayPause resumes at the restored time, within one render's slack.
    EXPECT_NEAR(r.pl->PlayingTime(), 1.25, 0.05);
}

TEST(Controller, PlayPauseFallsBackToTheNextPlayableEntry)
{
    Rig r;
    r.fill({"missing", "ok", "missing"});
    TPlaylistController c(*r.pl);
    r.pl->SetPlayingIndex1(0);
    c.PlayPause();
    EXPECT_EQ(r.pl->PlayingIndex1(), 1);
    EXPECT_EQ(r.pl->Status(), plsPlay);
    r.pl->SetPlayingIndex1(2);
    r.pl->Stop();
    // Entry 2 fails, and the retry at entry 0 fails too; the next one after it, entry 1, plays.
    c.PlayPause(); // the last one fails: entry 0 fails too, then the next after it
    EXPECT_EQ(r.pl->PlayingIndex1(), 1);
    EXPECT_EQ(r.pl->Status(), plsPlay);
}

TEST(Controller, CommandStates)
{
    Rig r;
    TPlaylistController c(*r.pl);
    EXPECT_FALSE(c.CommandStates().PlayPause);
    r.fill({"ok", "ok", "ok"});
    r.pl->SetPlayingIndex1(0);
    auto s = c.CommandStates();
    // Stopped at entry 0 of three: Next is on, while Previous, Stop and Seek are off.
    EXPECT_TRUE(s.PlayPause && s.Next && !s.Previous && !s.Stop && !s.Seek);
    r.pl->Play(2, true, 0, false);
    s = c.CommandStates();
    // Playing the last entry: no Next, but Previous, both stops and Seek are on; StopHeadset is
    // off.
    EXPECT_TRUE(!s.Next && s.Previous && s.Stop && s.StopAll && s.Seek && !s.StopHeadset);
    r.pl->SetPlayingRandom(true);
    s = c.CommandStates();
    // In random mode Next is always offered and Previous is not.
    EXPECT_TRUE(s.Next && !s.Previous);
}

// A tiny HTTP server on 127.0.0.1 that answers every request with one WAV (a "station").
class StationServer
{
public:
    explicit StationServer(QByteArray body) : body_(std::move(body))
    {
        // A plain POSIX socket bound to loopback on port 0. getsockname then reads back the port
        // that the system picked.
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 4);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~StationServer()
    {
        // shutdown makes the blocked accept fail, so serve() returns and the join can finish.
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/stream.wav").arg(port_); }

private:
    void serve()
    {
        while (!stop_) {
            // A failing accept, as after shutdown, ends the loop.
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            char buf[2048];
            (void)::recv(c, buf, sizeof buf, 0);
            // HTTP/1.0 with Content-Length, then the connection is closed after the body.
            const QByteArray head = "HTTP/1.0 200 OK\r\nContent-Type: audio/wav\r\nContent-Length: " +
                                    QByteArray::number(body_.size()) + "\r\n\r\n";
            const QByteArray all = head + body_;
            qsizetype sent = 0;
            while (sent < all.size()) {
                // The loop resends the rest after a partial send. MSG_NOSIGNAL turns a closed peer
                // into an error instead of SIGPIPE.
                const ssize_t n = ::send(c, all.constData() + sent, size_t(all.size() - sent), MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += n;
            }
            ::close(c);
        }
    }
    QByteArray body_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(Sequencing, ClearStopsAFileButNotAStation)
{
    // A 30-second body keeps the station playing well past the Clear below.
    StationServer server(wavBytes(30));
    for (bool station : {false, true}) {
        Rig r;
        if (station) {
            // The URL-and-name overload makes an at_Url entry, which the assert confirms.
            r.pl->Add(server.url(), QStringLiteral("Testradio"));
            ASSERT_EQ(r.pl->Playlist(0)->AudioType(), at_Url);
        } else {
            r.fill({"ok"});
        }
        ASSERT_TRUE(r.pl->Play(0, true, 0, false)) << station;
        r.pl->Clear();
        EXPECT_EQ(r.pl->Count(), 0);
        EXPECT_EQ(r.pl->PlayingIndex1(), -1);
        // Clear stops a file but leaves a station playing, even though the list is empty and
        // index1 is -1.
        EXPECT_EQ(r.pl->Status(), station ? plsPlay : plsStop) << station;
        EXPECT_EQ(r.pl->IsUrl(), station);
    }
}

} // namespace
