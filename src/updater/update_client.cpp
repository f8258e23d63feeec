/*
 * Transfers update files with libcurl: FTP for connecting and listing a server folder, HTTP(S) for
 * fetching small files into memory and downloading files to disk. The FTP handle m_ftp is reused,
 * and all FTP handles share a connection cache through m_share; each HTTP transfer gets its own
 * handle. applyCommon gives every handle the same timeouts, TLS checks and progress callback,
 * through which m_pump can cancel. m_cancelled and m_error record why a call failed. Downloads go
 * to a hidden temporary file beside the target and are renamed over it only when complete.
 */
#include "updater/update_client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimeZone>
#include <QUrl>

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

namespace sonavo::updater {

namespace {
struct CurlGlobal
{
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// curl_global_init must precede every other libcurl call; the function-local static runs it once,
// on first use, even across threads.
void ensureCurl()
{
    static CurlGlobal global;
}

// Accepts and drops any body, for requests made only for status or metadata.
size_t discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

struct ListContext
{
    std::vector<TFtpEntry>* entries;
};

// libcurl calls this before each file of a wildcard listing. It records folders and regular files
// other than '.' and '..', and returns SKIP so nothing is downloaded; List fills in size and time
// afterwards.
long chunkBegin(const void* info, void* userdata, int)
{
    const auto* file = static_cast<const curl_fileinfo*>(info);
    auto* ctx = static_cast<ListContext*>(userdata);
    const QString name = QString::fromUtf8(file->filename);
    if (file->filetype == CURLFILETYPE_DIRECTORY || file->filetype == CURLFILETYPE_FILE) {
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            ctx->entries->push_back({name, file->filetype == CURLFILETYPE_DIRECTORY, 0, {}});
    }
    return CURL_CHUNK_BGN_FUNC_SKIP;
}

struct MemoryTarget
{
    QByteArray* out;
    qint64 max;
};

// Returning fewer bytes than given makes libcurl stop with a write error, so a body over max ends
// Fetch as Failed.
size_t toMemory(char* data, size_t size, size_t count, void* userdata)
{
    auto* target = static_cast<MemoryTarget*>(userdata);
    const size_t n = size * count;
    if (target->out->size() + qint64(n) > target->max) return 0;
    target->out->append(data, qsizetype(n));
    return n;
}

struct FileTarget
{
    QFile* file;
    qint64 max;
    bool tooLarge = false;
};

// Over max, tooLarge is set so Download reports TooLarge rather than a plain failure; a short
// write also stops the transfer.
size_t toFile(char* data, size_t size, size_t count, void* userdata)
{
    auto* target = static_cast<FileTarget*>(userdata);
    const size_t n = size * count;
    if (target->file->size() + qint64(n) > target->max) {
        target->tooLarge = true;
        return 0;
    }
    return target->file->write(data, qint64(n)) == qint64(n) ? n : 0;
}

// A non-zero return makes libcurl abort with CURLE_ABORTED_BY_CALLBACK, after which callers set
// m_cancelled; without a pump nothing is cancelled this way.
int progress(void* userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* client = static_cast<std::function<bool()>*>(userdata);
    return (*client && (*client)()) ? 1 : 0;
}
} // namespace

TUpdateClient::TUpdateClient(TUpdateSettings settings, std::function<bool()> pump)
    : m_settings(std::move(settings)), m_pump(std::move(pump))
{
    ensureCurl();
    m_share = curl_share_init();
    // Handles given m_share reuse each other's open connections, so the FTP login is not repeated
    // for every request.
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
}

TUpdateClient::~TUpdateClient()
{
    Disconnect();
    curl_share_cleanup(m_share);
}

// Percent-encodes each component but keeps the '/' between them: "a b/c#d" becomes "a%20b/c%23d".
QByteArray TUpdateClient::EncodePath(const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    QByteArrayList encoded;
    for (const QString& part : parts)
        encoded.append(QUrl::toPercentEncoding(part));
    return encoded.join('/');
}

void TUpdateClient::applyCommon(CURL* curl, bool http)
{
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
    // A transfer under 1 byte per second for 5 seconds is aborted. When a deadline is set, the
    // call also ends there; at least 1 ms is used because 0 would mean no limit.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 5L);
    if (!m_deadline.isForever())
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(std::max<qint64>(1, m_deadline.remainingTime())));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_settings.caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, QFile::encodeName(m_settings.caFile).constData());
    // Progress callbacks are switched on so m_pump runs during every transfer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m_pump);
    if (http) {
        // Redirects are not followed and 4xx/5xx answers fail the transfer; plain http only when
        // allowPlain is set.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, m_settings.allowPlain ? "http,https" : "https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, "Renovo/1.44");
        // An empty string accepts every encoding libcurl supports and decodes it.
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    } else {
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
        // Without allowPlain the FTP connection must use TLS or fail; with it TLS is tried and
        // plain FTP accepted.
        curl_easy_setopt(curl, CURLOPT_USE_SSL,
                         m_settings.allowPlain ? long(CURLUSESSL_TRY) : long(CURLUSESSL_ALL));
        curl_easy_setopt(curl, CURLOPT_USERNAME, m_settings.ftpUser.toUtf8().constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, m_settings.ftpPassword.toUtf8().constData());
        curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 1L);
        curl_easy_setopt(curl, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4);
        curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
    }
}

bool TUpdateClient::ftpRequest(const QString& path, bool noBody)
{
    // m_ftp is made on first use and reset before each request, so no option from an earlier
    // request carries over.
    if (!m_ftp) m_ftp = curl_easy_init();
    if (!m_ftp) return false;
    curl_easy_reset(m_ftp);
    applyCommon(m_ftp, false);
    curl_easy_setopt(m_ftp, CURLOPT_SHARE, m_share);
    const QByteArray url = m_settings.ftpUrl.toUtf8() + EncodePath(path);
    curl_easy_setopt(m_ftp, CURLOPT_URL, url.constData());
    curl_easy_setopt(m_ftp, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(m_ftp, CURLOPT_NOBODY, noBody ? 1L : 0L);
    curl_easy_setopt(m_ftp, CURLOPT_FILETIME, 1L);
    const CURLcode rc = curl_easy_perform(m_ftp);
    if (rc == CURLE_ABORTED_BY_CALLBACK) m_cancelled = true;
    return rc == CURLE_OK;
}

bool TUpdateClient::Connect()
{
    if (m_settings.ftpUrl.isEmpty()) return false;
    // Reaches and logs into the server root without transferring anything.
    return ftpRequest(QStringLiteral("/"), true);
}

void TUpdateClient::Disconnect()
{
    if (m_ftp) curl_easy_cleanup(m_ftp);
    m_ftp = nullptr;
}

bool TUpdateClient::List(const QString& folder, std::vector<TFtpEntry>* entries)
{
    entries->clear();
    // A handle of its own: libcurl keeps a wildcard transfer's file list until the handle is cleaned up.
    // The connection stays open in the shared cache.
    CURL* list = curl_easy_init();
    if (!list) return false;
    applyCommon(list, false);
    curl_easy_setopt(list, CURLOPT_SHARE, m_share);
    QString dir = folder;
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    // The trailing '/' plus '*' makes libcurl match everything in the folder.
    const QByteArray url = m_settings.ftpUrl.toUtf8() + EncodePath(dir) + '*';
    ListContext ctx{entries};
    curl_easy_setopt(list, CURLOPT_URL, url.constData());
    curl_easy_setopt(list, CURLOPT_WILDCARDMATCH, 1L);
    curl_easy_setopt(list, CURLOPT_CHUNK_BGN_FUNCTION, chunkBegin);
    curl_easy_setopt(list, CURLOPT_CHUNK_DATA, &ctx);
    curl_easy_setopt(list, CURLOPT_WRITEFUNCTION, discard);
    const CURLcode rc = curl_easy_perform(list);
    curl_easy_cleanup(list);
    if (rc == CURLE_ABORTED_BY_CALLBACK) m_cancelled = true;
    // An empty folder makes the wildcard match nothing, which is no error.
    if (rc != CURLE_OK && rc != CURLE_REMOTE_FILE_NOT_FOUND) return false;

    // The listing's times are often only to the day; ask for each file's exact time and size.
    for (TFtpEntry& e : *entries) {
        if (e.folder) continue;
        // Each file costs one request, so the pump is asked before each; a cancel ends the listing
        // with false.
        if (m_pump && m_pump()) {
            m_cancelled = true;
            return false;
        }
        // Goes through m_ftp, whose info is read right after.
        if (!ftpRequest(dir + e.name, true)) return false;
        curl_off_t time = -1;
        curl_off_t size = -1;
        curl_easy_getinfo(m_ftp, CURLINFO_FILETIME_T, &time);
        curl_easy_getinfo(m_ftp, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
        // A server that gives no time or size fails the whole listing.
        if (time < 0 || size < 0) return false;
        e.time = QDateTime::fromSecsSinceEpoch(qint64(time), Qt::UTC);
        e.size = qint64(size);
    }
    return true;
}

bool TUpdateClient::downloadOnce(const QByteArray& url, const QString& temp, qint64 maxSize)
{
    // Created new with owner-only rights and O_EXCL, so an existing file or link at that name is
    // never written through; Download removes the old one first.
    const int fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    applyCommon(curl, true);
    FileTarget target{&file, maxSize};
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, toFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &target);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxSize));
    const CURLcode rc = curl_easy_perform(curl);
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    curl_easy_cleanup(curl);
    if (rc == CURLE_ABORTED_BY_CALLBACK) m_cancelled = true;
    // A timeout counts as TimedOut only once the deadline is over; an earlier one, such as from
    // the low-speed limit, stays a retryable failure.
    if (rc == CURLE_OPERATION_TIMEDOUT && m_deadline.hasExpired()) m_error = Error::TimedOut;
    if (target.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) m_error = Error::TooLarge;
    if (rc != CURLE_OK) return false;
    // Not followed, and never saved as the file.
    if (code >= 300 && code < 400) {
        m_error = Error::Redirect;
        return false;
    }
    // Data reaches the disk before Download's rename makes it the target.
    return file.flush() && ::fsync(file.handle()) == 0;
}

// Pauses 25 ms between attempts and retries only plain failures; TimedOut, TooLarge, Redirect and
// cancellation end the loop. With 3 attempts, a dropped connection and then success, the first
// attempt fails and the second renames ".name.part" over name. On failure the temporary file is
// removed.
bool TUpdateClient::Download(const QString& base, const QString& path, const QString& target, qint64 maxSize,
                             int attempts)
{
    const QByteArray url = base.toUtf8() + EncodePath(path);
    const QFileInfo info(target);
    // A hidden name in the target's own folder keeps the rename on one file system, so the target
    // changes in one step.
    const QString temp =
        info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".part");
    m_error = Error::None;
    for (int attempt = 0; attempt < attempts && !m_cancelled; ++attempt) {
        if (attempt > 0) QThread::msleep(25);
        QFile::remove(temp);
        m_error = Error::None;
        if (downloadOnce(url, temp, maxSize)) {
            if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) == 0)
                return true;
        }
        // A failed rename, or any failure that set no error, counts as Failed and may be retried.
        if (m_error == Error::None) m_error = Error::Failed;
        // Asking again gives the same answer.
        if (m_error != Error::Failed) break;
        if (m_pump && m_pump()) m_cancelled = true;
    }
    QFile::remove(temp);
    return false;
}

// Reads the body into *out up to maxSize bytes, with no retry; a body over the limit is just
// Failed.
bool TUpdateClient::Fetch(const QString& base, const QString& path, QByteArray* out, qint64 maxSize)
{
    out->clear();
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    applyCommon(curl, true);
    const QByteArray url = base.toUtf8() + EncodePath(path);
    MemoryTarget target{out, maxSize};
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, toMemory);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &target);
    const CURLcode rc = curl_easy_perform(curl);
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    curl_easy_cleanup(curl);
    if (rc == CURLE_ABORTED_BY_CALLBACK) m_cancelled = true;
    m_error = rc == CURLE_OK ? Error::None : Error::Failed;
    // A 3xx arrives as success because redirects are not followed, so it becomes Redirect here.
    if (rc == CURLE_OK && code >= 300 && code < 400) m_error = Error::Redirect;
    return m_error == Error::None;
}

} // namespace sonavo::updater
