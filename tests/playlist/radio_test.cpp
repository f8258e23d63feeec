// Radio stations against a local HTTPS server (openssl s_server with a certificate made for this
// test and trusted by it alone), the station file rules and the directory filter.
#include <gtest/gtest.h>

#include "library/textcompare.h"
#include "playlist/playlist.h"
#include "playlist/radiosender.h"
#include "qt_wait.h"
#include "test_support.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <nlohmann/json.hpp>

namespace sonavo::playlist {
// Lets gtest print a TSender as {name, url} in failure messages; it is found by argument-dependent
// lookup, so it has to live in TSender's namespace.
void PrintTo(const TSender& s, std::ostream* os)
{
    *os << '{' << s.Name.toStdString() << ", " << s.Url.toStdString() << '}';
}
} // namespace sonavo::playlist

using namespace sonavo::playlist;
using namespace sonavo::playlist::test;
using sonavo::test::WaitUntil;

namespace {

// Directory answer with well-formed entries mixed with bad ones: an empty name, an empty URL, a
// number as name, an array as URL, a bare string and a nested object. The tests expect five
// entries to be kept from it, and they expect "FM4 | Wien" to come back as "FM4 - Wien".
const char* kDirectory = R"([
 {"name": "Hitradio Ö3 - Österreich", "url": "https://oe3.example/live", "votes": 7},
 {"name": "FM4 | Wien", "url": "https://fm4.example/stream"},
 {"name": "Playlist", "url": "https://pl.example/list.m3u"},
 {"name": "", "url": "https://empty.example/"},
 {"name": "No URL", "url": ""},
 {"name": "Ö1", "url": "https://oe1.example/new"},
 {"name": 42, "url": "https://n.example/"},
 {"url": ["x"], "name": "Arr"},
 "text element",
 {"name": "Nested", "url": "https://nested.example/", "extra": {"name": "inner", "url": "https://inner/"}},
 {"name": "Only Directory", "url": "https://dir.example/"}
])";

// Runs openssl s_server on a free loopback port with a self-made certificate, serving the files
// under www; one instance is shared by all Radio tests.
class HttpsServer
{
public:
    QTemporaryDir dir;
    QProcess server;
    int port = 0;

    HttpsServer()
    {
        run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             "key.pem", "-out", "cert.pem", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
             "subjectAltName=IP:127.0.0.1"});
        // Listening on port 0 lets the system pick a free port. The probe is closed again so that
        // openssl can bind that port.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
        probe.close();
        // With -WWW, s_server answers a request path with the file of that name relative to its
        // working directory, so www must be the working directory and must exist before the start.
        server.setWorkingDirectory(dir.filePath("www"));
        QDir().mkpath(dir.filePath("www"));
        server.start("openssl",
                     {"s_server", "-accept", QStringLiteral("127.0.0.1:%1").arg(port), "-cert",
                      dir.filePath("cert.pem"), "-key", dir.filePath("key.pem"), "-WWW", "-quiet"});
        server.waitForStarted();
        // The server counts as ready only once a TCP connect succeeds, because the process may
        // start before it listens.
        ready = WaitUntil([&] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, quint16(port));
            return s.waitForConnected(200);
        });
    }
    // Kills the server and waits for it so that no openssl process outlives the test run.
    ~HttpsServer()
    {
        server.kill();
        server.waitForFinished();
    }
    bool ready = false;

    // Runs in the temporary directory, so key.pem and cert.pem land there for the server and for
    // options() to find.
    void run(const QStringList& args)
    {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start("openssl", args);
        p.waitForFinished(60000);
    }
    // Serves body for the host "https://127.0.0.1:port/<name>".
    QString serve(const QString& name, const QByteArray& body)
    {
        // The path ends in json/stations/bycountry/Austria because that is what DirectoryUrl
        // appends to a host (see SavedAnswerAndDirectoryUrl). Calling serve again with the same
        // name overwrites the answer.
        writeFile(dir.filePath("www/" + name + "/json/stations/bycountry/Austria"), body);
        return QStringLiteral("https://127.0.0.1:%1/%2").arg(port).arg(name);
    }
    // CaFile names the test certificate, so the download trusts this server;
    // CertificatesAreVerified shows that without it the download fails.
    TRadioDirectoryOptions options(const QString& host) const
    {
        TRadioDirectoryOptions o;
        o.Host = host;
        o.CaFile = dir.filePath("cert.pem");
        o.ConnectTimeoutMs = 5000;
        o.TimeoutMs = 20000;
        return o;
    }
};

HttpsServer& server()
{
    // A function-local static: it is built on first use, shared by every test, and destroyed at
    // program exit.
    static HttpsServer s;
    return s;
}

class Radio : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sonavo::library::SetCompareLocale(QLocale(QLocale::German, QLocale::Germany));
        // If the server never became reachable, every test in the suite stops here instead of
        // timing out one by one.
        ASSERT_TRUE(server().ready);
    }
    QTemporaryDir dir;
    // Each test has its own temporary dir, so station files do not leak between tests.
    QString stationFile(const QByteArray& content)
    {
        // UTF-8 with byte-order mark; without one the file would be read as Windows-1252.
        return writeFile(dir.filePath("Radiosender.txt"), "\xEF\xBB\xBF" + content);
    }
};

TEST_F(Radio, StationFileMatchedAgainstTheDirectory)
{
    const QString host = server().serve("ok", kDirectory);
    // The lines cover: a name whose URL changed in the directory, an unknown station, a changed
    // name with a known URL and a third field, a name only in other case, an empty name, a name
    // whose URL belongs to another directory entry, and a name only.
    const QString file = stationFile("Ö1|https://oe1.example/old\r\n"
                                     "Unknown|https://nowhere.example/\r\n"
                                     "Renamed | https://fm4.example/STREAM | extra\r\n"
                                     "hitradio ö3 - österreich\r\n"
                                     "|https://x.example/\r\n"
                                     "Nested|https://oe3.example/live\r\n"
                                     "Playlist\r\n");
    TRadiosenderThread t(file, server().options(host));
    // Unknown, the empty name and Playlist are dropped. Nested takes its own directory URL, not
    // the Ö3 URL written beside it. The expectation is in name order, not in file order.
    const std::vector<TSender> want = {
        {"FM4 - Wien", "https://fm4.example/STREAM"}, // the file's URL, the directory's name
        {"hitradio ö3 - österreich", "https://oe3.example/live"},
        {"Nested", "https://nested.example/"},
        {"Ö1", "https://oe1.example/new"},
    };
    EXPECT_EQ(t.Radiosender(), want);
    EXPECT_EQ(t.Count(), 4);
    EXPECT_EQ(t.Get(3), want[3]);
    // An index past the end yields a default-constructed TSender.
    EXPECT_EQ(t.Get(4), TSender{});
    // Counts the directory entries that were kept, not the matched stations.
    EXPECT_EQ(t.AllRadiosender().size(), 5u);
    EXPECT_TRUE(t.LastError().isEmpty());
    struct Case
    {
        const char* url;
        const char* name;
    };
    // URLs match without case, a name from the station file keeps the file's spelling, an entry
    // known only to the directory is still found, and both the playlist URL and an unknown URL
    // give "x-x".
    for (const Case& c :
         {Case{"https://OE1.example/NEW", "Ö1"}, Case{"https://oe3.example/live", "hitradio ö3 - österreich"},
          Case{"https://dir.example/", "Only Directory"}, Case{"https://pl.example/list.m3u", "x-x"},
          Case{"https://nowhere.example/", "x-x"}})
        EXPECT_EQ(t.FindNameFromUrl(QString::fromUtf8(c.url)), QString::fromUtf8(c.name)) << c.url;
}

TEST_F(Radio, MissingStationFileOffersTheDefaultStation)
{
    // Without a station file, the directory entry for the default station is offered under the
    // directory's spelling of its name.
    TRadiosenderThread t(dir.filePath("none.txt"), server().options(server().serve("ok", kDirectory)));
    EXPECT_EQ(t.Radiosender(),
              (std::vector<TSender>{{"Hitradio Ö3 - Österreich", "https://oe3.example/live"}}));
}

TEST_F(Radio, DirectoryAnswers)
{
    // 20000 small objects joined into one array: far over the 100000-byte limit of "too-large",
    // and far under the 32 MiB default.
    std::string huge = "[";
    for (int i = 0; i < 20000; ++i)
        huge += (i ? "," : "") +
                nlohmann::json{{"name", "S" + std::to_string(i)}, {"url", "https://s/" + std::to_string(i)}}
                    .dump();
    huge += "]";
    QTcpServer silent; // accepts connections and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    struct Case
    {
        const char* name;
        QByteArray body; // empty: no file served
        size_t all;
        bool error;
        // 32 << 20 is 33554432 bytes, that is 32 MiB.
        qint64 maxBytes = 32 << 20;
    };
    // Unparsable text, a top-level object or string, and invalid UTF-8 must each set an error and
    // keep nothing. In "types" only the last element is a usable station. An empty array is not an
    // error.
    const Case cases[] = {
        {"broken", R"([{"name": "A", "url": "https://a.example/"}, {"name": )", 0, true},
        {"object", R"({"name": "A", "url": "https://a.example/"})", 0, true},
        {"text", R"("stations")", 0, true},
        {"invalid-utf8", "[{\"name\": \"\xC3(\", \"url\": \"https://a/\"}]", 0, true},
        {"types", R"([1, "x", null, [], {"url": 5, "name": "N"}, {"name": "Good", "url": "https://good/"}])",
         1, false},
        {"empty-array", "[]", 0, false},
        {"huge", QByteArray::fromStdString(huge), 20000, false},
        {"too-large", QByteArray::fromStdString(huge), 0, true, 100000},
        {"not-found", {}, 0, true},
    };
    const QString file = stationFile("Good\r\n");
    for (const Case& c : cases) {
        // An empty body points at a path that was never written, so the server answers without the
        // file.
        const QString host = c.body.isEmpty()
                                 ? QStringLiteral("https://127.0.0.1:%1/missing").arg(server().port)
                                 : server().serve(c.name, c.body);
        auto o = server().options(host);
        o.MaxBytes = c.maxBytes;
        TRadiosenderThread t(file, o);
        EXPECT_EQ(t.AllRadiosender().size(), c.all) << c.name;
        EXPECT_EQ(t.LastError().isEmpty(), !c.error) << c.name << " " << t.LastError().toStdString();
        // The station file names only "Good", which exists only in the "types" answer.
        EXPECT_EQ(t.Count(), c.name == std::string("types") ? 1 : 0) << c.name;
    }
    // No answer at all: the time limit ends the wait.
    auto o = server().options(QStringLiteral("https://127.0.0.1:%1").arg(silent.serverPort()));
    // The connect itself succeeds because the socket listens, so it is this overall limit that
    // ends the wait.
    o.TimeoutMs = 1500;
    TRadiosenderThread t(file, o);
    EXPECT_EQ(t.Count(), 0);
    EXPECT_FALSE(t.LastError().isEmpty());
}

TEST_F(Radio, CertificatesAreVerified)
{
    auto o = server().options(server().serve("ok", kDirectory));
    // With no CA file the system store is used, which does not know the test certificate, so
    // verification fails.
    o.CaFile.clear(); // the system's store does not know the test's certificate
    TRadiosenderThread t(stationFile("Ö1\r\n"), o);
    EXPECT_EQ(t.Count(), 0);
    EXPECT_TRUE(t.AllRadiosender().empty());
    EXPECT_FALSE(t.LastError().isEmpty());
}

TEST_F(Radio, TerminationEndsAWaitingDownload)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    auto o = server().options(QStringLiteral("https://127.0.0.1:%1").arg(silent.serverPort()));
    // Timeouts of ten minutes make sure that only Terminate can end the download within the test.
    o.TimeoutMs = 600000;
    o.ConnectTimeoutMs = 600000;
    auto t = std::make_unique<TRadiosenderThread>(stationFile("Ö1\r\n"), o);
    t->Terminate();
    t->WaitFor();
    // Finished must be true before the reset, so that destroying the object does not meet a
    // running download.
    EXPECT_TRUE(t->Finished());
    EXPECT_EQ(t->Count(), 0);
    t.reset();
}

TEST_F(Radio, ReadersGiveUpAfterTheWaitLimit)
{
    // A directory that never answers: loading a playlist names its stations "x-x" after the limit
    // instead of waiting for the whole download, and ending the playlist ends the worker.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    auto o = server().options(QStringLiteral("https://127.0.0.1:%1").arg(silent.serverPort()));
    o.TimeoutMs = 600000;
    o.ConnectTimeoutMs = 600000;
    const QString plain =
        writeFile(dir.filePath("list.txt"), "https://oe1.example/new\r\nhttps://fm4.example/stream\r\n");
    auto pl = std::make_unique<TPlaylist>(nullptr);
    pl->StartRadiosender(stationFile("Ö1\r\n"), o);
    // After 50 ms the worker is still waiting, so WaitFor reports false.
    EXPECT_FALSE(pl->Radiosender()->WaitFor(std::chrono::milliseconds(50)));
    ASSERT_EQ(pl->LoadFromFile(plain), TPlaylistLoadResult::Ok);
    EXPECT_EQ(pl->Playlist(0)->UrlName(), "x-x");
    EXPECT_EQ(pl->Playlist(1)->UrlName(), "x-x");
    // The worker is still running after the load; pl.reset() below must end it for the test to
    // finish.
    EXPECT_FALSE(pl->Radiosender()->Finished());
    pl.reset();
}

// All three encodings must give the same first line; value(0) yields an empty string if nothing
// was read.
TEST_F(Radio, StationFileInUtf8WithoutByteOrderMark)
{
    struct Case
    {
        const char* what;
        QByteArray bytes;
        const char* first;
    };
    const Case cases[] = {
        {"UTF-8 without mark", "Ö1|u\nFM4|v\n", "Ö1|u"},
        {"UTF-8 with mark", "\xEF\xBB\xBFÖ1|u\n", "Ö1|u"},
        {"Windows-1252",
         "\xD6"
         "1|u\r\n",
         "Ö1|u"},
    };
    for (const Case& c : cases) {
        const QString file = writeFile(dir.filePath("s.txt"), c.bytes);
        EXPECT_EQ(ReadStationFile(file).value(0), QString::fromUtf8(c.first)) << c.what;
    }
}

TEST(RadioOffline, ShippedStationFileIsReadable)
{
    // SONAVO_DATA_DIR comes from the build and points at the station file that ships with the
    // program.
    const QStringList lines = ReadStationFile(QStringLiteral(SONAVO_DATA_DIR "/Radiosender.txt"));
    ASSERT_GE(lines.size(), 5);
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty()) continue;
        const QStringList parts = line.split(u'|');
        ASSERT_EQ(parts.size(), 2) << line.toStdString();
        EXPECT_FALSE(parts[0].trimmed().isEmpty()) << line.toStdString();
        EXPECT_TRUE(parts[1].trimmed().startsWith("https://")) << line.toStdString();
        // A replacement character would show bytes that did not decode in the detected encoding.
        EXPECT_FALSE(line.contains(QChar::ReplacementCharacter)) << line.toStdString();
    }
}

TEST(RadioOffline, SavedAnswerAndDirectoryUrl)
{
    TRadioDirectoryOptions o;
    // A saved answer takes the place of the download, so this test needs no network; with the
    // station file missing, the one default station is offered.
    o.SavedAnswer = QByteArray(kDirectory);
    TRadiosenderThread t(QStringLiteral("/nonexistent/Radiosender.txt"), o);
    EXPECT_EQ(t.Count(), 1);
    struct Case
    {
        const char* host;
        const char* url;
    };
    const Case cases[] = {
        {"", "https://all.api.radio-browser.info/json/stations/bycountry/Austria"},
        {"de1.api.radio-browser.info", "https://de1.api.radio-browser.info/json/stations/bycountry/Austria"},
        {"https://127.0.0.1:8443/", "https://127.0.0.1:8443/json/stations/bycountry/Austria"},
        {"http://plain.example", ""},
        {"ftp://x", ""},
        {"https://user@host", ""},
        {"https://host/?q=1", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DirectoryUrl(QString::fromUtf8(c.host)), QString::fromUtf8(c.url)) << c.host;
}

TEST(RadioOffline, PlaylistOwnsTheWorkerAndLoadsStationNamesFromIt)
{
    QTemporaryDir dir;
    const QString plain =
        writeFile(dir.filePath("list.txt"), "https://dir.example/\r\nhttps://else.example/\r\n");
    TRadioDirectoryOptions o;
    o.SavedAnswer = QByteArray(kDirectory);
    TPlaylist pl(nullptr);
    pl.StartRadiosender(dir.filePath("Radiosender.txt"), o);
    ASSERT_NE(pl.Radiosender(), nullptr);
    ASSERT_EQ(pl.LoadFromFile(plain), TPlaylistLoadResult::Ok);
    ASSERT_EQ(pl.Count(), 2);
    // The known URL gets the directory's name; the unknown one gets the "x-x" placeholder.
    EXPECT_EQ(pl.Playlist(0)->UrlName(), "Only Directory");
    EXPECT_EQ(pl.Playlist(1)->UrlName(), "x-x");
    // A playlist made only to read a file borrows the lookup.
    TPlaylist temporary(nullptr);
    // The borrowed lookup names stations the same way, while the borrowing playlist starts no
    // worker of its own.
    temporary.SetStationNameLookup(pl.StationNameLookup());
    ASSERT_EQ(temporary.LoadFromFile(plain), TPlaylistLoadResult::Ok);
    EXPECT_EQ(temporary.Playlist(0)->UrlName(), "Only Directory");
    EXPECT_EQ(temporary.Radiosender(), nullptr);

    const auto station = StationRecord({QStringLiteral("Rock & Pop"), QStringLiteral("https://rp.example/")});
    EXPECT_TRUE(station->IsUrl());
    EXPECT_EQ(station->Pfad(), "https://rp.example/");
    // The ampersand is dropped from the name, leaving the two spaces around it, and "
    // (Radiosender)" is added.
    EXPECT_EQ(station->AudioDataString(), "Rock  Pop (Radiosender)");
}

} // namespace
