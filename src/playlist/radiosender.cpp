/*
 * Loads internet radio stations on a worker thread. The directory answer is either a saved one or
 * fetched over HTTPS with curl, then streamed through a SAX handler that keeps name and URL pairs.
 * The user's station file lines are then matched against that list. TRadiosenderThread starts
 * Execute in its constructor; Execute fills FAllRadiosender, FRadiosender and FLastError, then
 * sets FFinished under FDoneMutex and notifies FDone, and each result reader waits for that first.
 * One atomic stop flag is checked by the download's progress callback, the parser and the matcher,
 * so Terminate cuts each stage short.
 */
#include "playlist/radiosender.h"

#include "library/textcompare.h"
#include "playlist/playlistfile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace sonavo::playlist {

namespace {

bool sameText(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// A null pointer means no stop can be asked.
bool stopped(const std::atomic<bool>* t)
{
    return t && t->load();
}

// Collects "url" and "name" of each object of the top-level array without building the document.
class DirectoryHandler final : public nlohmann::json_sax<nlohmann::json>
{
public:
    DirectoryHandler(std::vector<TSender>& out, const std::atomic<bool>* terminated)
        : out_(out), terminated_(terminated)
    {
    }

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool string(string_t& s) override
    {
        // A string before any array means the answer is not an array; false aborts sax_parse.
        if (depth_ == 0) return false;
        if (depth_ == 2) {
            if (key_ == "url")
                url_ = s;
            else if (key_ == "name")
                name_ = s;
        }
        return true;
    }
    bool start_object(std::size_t) override
    {
        // A top-level object instead of an array aborts the parse, so ParseDirectory reports
        // false.
        if (depth_ == 0) return false;
        // A new station starts: the previous station's values are dropped so a member it lacks
        // cannot carry over.
        if (depth_ == 1) {
            url_.reset();
            name_.reset();
            key_.clear();
        } else if (depth_ == 2) {
            value();
        }
        ++depth_;
        return true;
    }
    bool key(string_t& k) override
    {
        if (depth_ == 2) key_ = k;
        return true;
    }
    bool end_object() override
    {
        --depth_;
        if (depth_ == 1) {
            // The stop flag is checked once per finished station; false aborts sax_parse with
            // complete_ still false.
            if (stopped(terminated_)) return false;
            take();
        }
        return true;
    }
    bool start_array(std::size_t) override
    {
        if (depth_ == 2) value();
        ++depth_;
        return true;
    }
    bool end_array() override
    {
        --depth_;
        // Set only when the top-level array closes; a cut-off answer never reaches this.
        if (depth_ == 0) complete_ = true;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        // A syntax error makes sax_parse return false instead of going on.
        return false;
    }

    bool complete() const { return complete_; }

private:
    // A value that is not a text: the member it belongs to does not count.
    bool value()
    {
        if (depth_ == 0) return false;
        if (depth_ == 2) {
            if (key_ == "url") url_.reset();
            if (key_ == "name") name_.reset();
        }
        return true;
    }

    void take()
    {
        // A station counts only with a non-empty URL that does not contain ".m3u" (case-sensitive,
        // so ".../list.m3u8" is dropped) and a name that is still non-empty after the check below.
        if (!url_ || url_->empty()) return;
        const QString url = QString::fromStdString(*url_);
        if (url.contains(QStringLiteral(".m3u"))) return;
        if (!name_) return;
        QString name = QString::fromStdString(*name_);
        // "|" separates name and URL in the station file (MatchStationFile splits on it), so a
        // name must not hold one.
        name.replace(u'|', u'-');
        if (name.isEmpty()) return;
        out_.push_back({name, url});
    }

    std::vector<TSender>& out_;
    const std::atomic<bool>* terminated_;
    // 0 before the top-level array, 1 inside it, 2 inside one station object, more inside nested
    // values.
    int depth_ = 0;
    std::string key_;
    std::optional<std::string> url_, name_;
    bool complete_ = false;
};

// State that writeBody and progress share for one download.
struct Transfer
{
    QByteArray body;
    qint64 maxBytes = 0;
    bool tooLarge = false;
    const std::atomic<bool>* terminated = nullptr;
};

size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // The body may reach maxBytes exactly; a chunk that would pass it returns 0, which curl treats
    // as a write error, and tooLarge lets the caller report the size instead.
    if (t->body.size() + static_cast<qint64>(n) > t->maxBytes) {
        t->tooLarge = true;
        return 0;
    }
    t->body.append(data, static_cast<qsizetype>(n));
    return n;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A non-zero return aborts the transfer; curl calls this only because NOPROGRESS is set to 0
    // below.
    return stopped(static_cast<Transfer*>(user)->terminated) ? 1 : 0;
}

} // namespace

QString DirectoryUrl(const QString& AHost)
{
    QString host = AHost.trimmed();
    if (host.isEmpty()) host = QString::fromLatin1(kDefaultRadioDirectoryHost);
    if (!host.contains(QStringLiteral("://"))) host = QStringLiteral("https://") + host;
    while (host.endsWith(u'/'))
        host.chop(1);
    const QUrl url(host + QString::fromLatin1(kRadioDirectoryPath), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty() || !url.userInfo().isEmpty() ||
        url.hasQuery() || url.hasFragment())
        return {};
    return url.toString(QUrl::FullyEncoded);
}

std::optional<QByteArray> DownloadDirectory(const TRadioDirectoryOptions& o,
                                            const std::atomic<bool>* terminated, QString* error)
{
    auto fail = [&](const QString& why) -> std::optional<QByteArray> {
        if (error) *error = why;
        return std::nullopt;
    };
    const QString url = DirectoryUrl(o.Host);
    if (url.isEmpty()) return fail(QStringLiteral("Ungültiger Verzeichnis-Server: ") + o.Host);
    static std::once_flag once;
    // call_once keeps the global init to one run even when several workers start at the same time.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    CURL* curl = curl_easy_init();
    if (!curl) return fail(QStringLiteral("curl_easy_init"));
    Transfer t;
    t.maxBytes = o.MaxBytes;
    t.terminated = terminated;
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray caFile = QFile::encodeName(o.CaFile);
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Accept: application/json");
    headers = curl_slist_append(headers, "Content-Type: application/json; charset=utf-8");
    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Sonavo/1.02");
    // Only HTTPS for the request and every redirect, so a redirect to plain HTTP fails the
    // transfer.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, o.ConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, o.TimeoutMs);
    // Keeps curl's timeouts from using signals, which a worker thread must not rely on.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // An empty text lets curl offer each encoding it supports and hand decoded bytes to writeBody,
    // so MaxBytes limits the decoded size.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // Checked before rc, which is then only a write error.
    if (t.tooLarge) return fail(QStringLiteral("Antwort zu groß"));
    if (rc != CURLE_OK) return fail(QString::fromUtf8(curl_easy_strerror(rc)));
    // With redirects followed, this is the final response's code; 0 when no response came.
    if (status != 200) return fail(QStringLiteral("HTTP %1").arg(status));
    return t.body;
}

// Collects into a local vector so a broken answer leaves AStations as it was.
bool ParseDirectory(const QByteArray& AJson, std::vector<TSender>& AStations,
                    const std::atomic<bool>* terminated)
{
    std::vector<TSender> found;
    DirectoryHandler handler(found, terminated);
    const char* begin = AJson.constData();
    const char* end = begin + AJson.size();
    const bool ok =
        nlohmann::json::sax_parse(begin, end, &handler, nlohmann::json::input_format_t::json, true);
    if (!ok || !handler.complete()) {
        // A stop on request keeps the stations read so far; a broken answer gives none.
        if (stopped(terminated)) AStations = std::move(found);
        return false;
    }
    AStations = std::move(found);
    return true;
}

// Cases for a "name|url" line: neither found drops it; only the URL found takes the directory's
// name; a name found whose URL matches no or another station takes that station's URL; both on one
// station keeps the line as written. A line with only a name takes the directory's URL.
std::vector<TSender> MatchStationFile(const QStringList& ALines, const std::vector<TSender>& AAll,
                                      const std::atomic<bool>* terminated)
{
    std::vector<TSender> offered;
    // With no directory (failed download) nothing is offered, not even the default line.
    if (AAll.empty()) return offered;
    auto findBy = [&](auto pred) -> const TSender* {
        const auto it = std::find_if(AAll.begin(), AAll.end(), pred);
        return it == AAll.end() ? nullptr : &*it;
    };
    for (const QString& line : ALines) {
        if (stopped(terminated)) break;
        const QStringList parts = line.split(u'|');
        TSender s;
        s.Name = parts.value(0).trimmed();
        if (s.Name.isEmpty()) continue;
        s.Url = parts.value(1).trimmed();
        // Case-insensitive; the first directory match wins. A line repeated in the file stays
        // repeated.
        const TSender* byName = findBy([&](const TSender& d) { return sameText(d.Name, s.Name); });
        if (!s.Url.isEmpty()) {
            const TSender* byUrl = findBy([&](const TSender& d) { return sameText(d.Url, s.Url); });
            if (!byName && !byUrl) continue;
            if (!byName)
                s.Name = byUrl->Name;
            else if (!byUrl || byUrl != byName)
                s.Url = byName->Url;
        } else {
            if (!byName) continue;
            s.Url = byName->Url;
        }
        offered.push_back(s);
    }
    // By name, with the URL breaking ties between equal names.
    std::sort(offered.begin(), offered.end(), [](const TSender& a, const TSender& b) {
        const int c = sonavo::library::CompareText(a.Name, b.Name);
        if (c != 0) return c < 0;
        return sonavo::library::CompareText(a.Url, b.Url) < 0;
    });
    return offered;
}

QStringList ReadStationFile(const QString& AFilename)
{
    // A missing file gives the default line; an existing file that will not open gives no lines.
    if (!QFileInfo(AFilename).isFile()) return {QString::fromUtf8(kDefaultStationLine)};
    QFile file(AFilename);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    // Editors here save UTF-8 without a byte-order mark; such a file is valid UTF-8, while
    // Windows-1252 umlauts almost never are.
    if (!bytes.startsWith("\xEF\xBB\xBF") && !bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF")) {
        // Stateless, so hasError reports any invalid sequence in the whole buffer and the text
        // falls back to DecodeText.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString text = utf8(bytes);
        if (!utf8.hasError()) return SplitLines(text);
    }
    return SplitLines(DecodeText(bytes));
}

std::unique_ptr<sonavo::library::TAudioFile> StationRecord(const TSender& ASender)
{
    auto f = std::make_unique<sonavo::library::TAudioFile>();
    f->SetAudioType(sonavo::library::at_Url);
    f->SetPfad(ASender.Url);
    f->SetUrlName(QString(ASender.Name).remove(u'&'));
    f->UpdateAudioDataString();
    return f;
}

// The offered stations are searched before the whole directory; "x-x" is also the plain form's
// default station name.
QString FindNameFromUrl(const std::vector<TSender>& AOffered, const std::vector<TSender>& AAll,
                        const QString& AUrl)
{
    for (const auto* list : {&AOffered, &AAll}) {
        for (const TSender& s : *list) {
            if (sameText(s.Url, AUrl)) return s.Name;
        }
    }
    return QStringLiteral("x-x");
}

TRadiosenderThread::TRadiosenderThread(const QString& ARadiosenderFilename, TRadioDirectoryOptions AOptions)
    : FRadiosenderFilename(ARadiosenderFilename), FOptions(std::move(AOptions))
{
    // Started in the body, when all members exist, because Execute uses them at once.
    FThread = std::thread([this] { Execute(); });
}

TRadiosenderThread::~TRadiosenderThread()
{
    // Stops first so a running download or parse ends at its next check rather than at its
    // timeout.
    Terminate();
    if (FThread.joinable()) FThread.join();
}

void TRadiosenderThread::Execute()
{
    // A saved answer skips the network entirely.
    std::optional<QByteArray> answer = FOptions.SavedAnswer;
    QString error;
    if (!answer) answer = DownloadDirectory(FOptions, &FTerminated, &error);
    if (answer) {
        std::vector<TSender> all;
        // A stop on request leaves error empty; a download failure keeps DownloadDirectory's text.
        if (!ParseDirectory(*answer, all, &FTerminated) && !FTerminated.load())
            error = QStringLiteral("Die Antwort des Verzeichnisses ist kein gültiges JSON-Feld");
        FAllRadiosender = std::move(all);
    }
    // Runs after a failed download too and then gives no stations, since the directory is empty.
    if (!FTerminated.load())
        FRadiosender = MatchStationFile(ReadStationFile(FRadiosenderFilename), FAllRadiosender, &FTerminated);
    FLastError = error;
    {
        // Stored under the mutex so a waiter cannot miss the notify; the results written above are
        // visible to whoever sees FFinished true.
        std::lock_guard lock(FDoneMutex);
        FFinished.store(true);
    }
    FDone.notify_all();
}

void TRadiosenderThread::WaitFor()
{
    std::unique_lock lock(FDoneMutex);
    FDone.wait(lock, [this] { return FFinished.load(); });
}

bool TRadiosenderThread::WaitFor(std::chrono::milliseconds ALimit)
{
    std::unique_lock lock(FDoneMutex);
    // True when the worker finished within ALimit, false after the limit ran out.
    return FDone.wait_for(lock, ALimit, [this] { return FFinished.load(); });
}

int TRadiosenderThread::Count()
{
    WaitFor();
    return static_cast<int>(FRadiosender.size());
}

TSender TRadiosenderThread::Get(int Index)
{
    WaitFor();
    // An index out of range gives an empty station.
    if (Index < 0 || Index >= static_cast<int>(FRadiosender.size())) return {};
    return FRadiosender[size_t(Index)];
}

std::vector<TSender> TRadiosenderThread::Radiosender()
{
    WaitFor();
    return FRadiosender;
}

std::vector<TSender> TRadiosenderThread::AllRadiosender()
{
    WaitFor();
    return FAllRadiosender;
}

QString TRadiosenderThread::FindNameFromUrl(const QString& AUrl)
{
    WaitFor();
    return sonavo::playlist::FindNameFromUrl(FRadiosender, FAllRadiosender, AUrl);
}

QString TRadiosenderThread::LastError()
{
    WaitFor();
    return FLastError;
}

} // namespace sonavo::playlist
