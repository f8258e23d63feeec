#pragma once

#include "updater/update_settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QString>

#include <functional>
#include <vector>

typedef void CURL;
typedef void CURLSH;

// The network side of an update run over libcurl: the FTP server lists the files, the web site
// delivers them. TLS with certificate checks everywhere (explicit FTPS, HTTPS); plain FTP and HTTP
// only when the settings allow it. Credentials go to libcurl only, never into a URL or a message.
namespace sonavo::updater {

struct TFtpEntry
{
    QString name;
    bool folder = false;
    qint64 size = 0;
    QDateTime time; // UTC
};

class TUpdateClient
{
public:
    // `pump` runs during transfers (it keeps the window alive); it returns true to cancel.
    explicit TUpdateClient(TUpdateSettings settings, std::function<bool()> pump = {});
    ~TUpdateClient();
    TUpdateClient(const TUpdateClient&) = delete;
    TUpdateClient& operator=(const TUpdateClient&) = delete;

    // Connects and logs in to the FTP server.
    bool Connect();
    // The entries of a folder ("/Sonavo/sub/"), with exact size and modification time of each file.
    bool List(const QString& folder, std::vector<TFtpEntry>* entries);
    void Disconnect();

    // GET base + path into `target`, at most `maxSize` bytes, up to `attempts` tries 25 ms apart. The
    // body goes to a hidden temporary file beside the target and is renamed into place only when
    // complete, so a failed download leaves no partial file. A redirect is not followed: it fails.
    bool Download(const QString& base, const QString& path, const QString& target, qint64 maxSize,
                  int attempts = 3);

    enum class Error
    {
        None,
        Redirect, // the server answered with another address
        TooLarge, // more than the listed size
        TimedOut, // the run's deadline passed
        Failed
    };
    Error LastError() const { return m_error; }
    // Every transfer after this ends by `deadline` (a trickling server cannot hold the run for ever).
    void SetDeadline(QDeadlineTimer deadline) { m_deadline = deadline; }
    // GET into memory, at most `maxSize` bytes.
    bool Fetch(const QString& base, const QString& path, QByteArray* out, qint64 maxSize);

    bool Cancelled() const { return m_cancelled; }

    // Percent-encodes every path component, keeping the '/' between them.
    static QByteArray EncodePath(const QString& path);

private:
    bool ftpRequest(const QString& path, bool noBody);
    void applyCommon(CURL* curl, bool http);
    bool downloadOnce(const QByteArray& url, const QString& temp, qint64 maxSize);
    Error m_error = Error::None;
    QDeadlineTimer m_deadline{QDeadlineTimer::Forever};

    TUpdateSettings m_settings;
    std::function<bool()> m_pump;
    CURL* m_ftp = nullptr;
    CURLSH* m_share = nullptr;
    bool m_cancelled = false;
};

} // namespace sonavo::updater
