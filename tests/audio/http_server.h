// A tiny HTTP server on 127.0.0.1 for station tests: serves a sound file as an ICY stream, a redirect,
// a .pls playlist and a path that accepts the connection and never answers.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace sonavo::audio::test {

// Serves each connection on its own thread; the accept loop runs on a thread started by the
// constructor. The destructor shuts the listening socket to end accept(), joins the accept thread,
// then joins every client thread, so it waits for any /hang connection to notice quit_.
class StationServer
{
public:
    // Binds to loopback with port 0 left in place, so the system picks a free port, which
    // getsockname then reads back into port_. The accept thread starts last, after fd_ and port_
    // are set.
    explicit StationServer(std::string body, std::string title = "Testtitel")
        : body_(std::move(body)), title_(std::move(title))
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { run(); });
    }

    ~StationServer()
    {
        // quit_ is set first, so that /hang handlers, which poll it every 20 ms, return and their
        // threads can be joined.
        quit_.store(true);
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        // The accept thread is joined before clients_ is walked, because run() appends to that
        // vector.
        thread_.join();
        for (auto& t : clients_)
            t.join();
    }

    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int requests() const { return requests_.load(); }

private:
    // Each accepted connection counts as one request, whatever its path; a failed accept(), as
    // after shutdown, ends the loop.
    void run()
    {
        while (!quit_.load()) {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            ++requests_;
            clients_.emplace_back([this, c] { serve(c); });
        }
    }

    // Loops over partial sends and stops at the first error or zero. MSG_NOSIGNAL makes a closed
    // peer return an error instead of raising SIGPIPE.
    void sendAll(int c, const std::string& s)
    {
        size_t off = 0;
        while (off < s.size()) {
            ssize_t n = ::send(c, s.data() + off, s.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return;
            off += static_cast<size_t>(n);
        }
    }

    // Reads until the blank line that ends the headers, or until the peer closes. The path is the
    // second space-separated token of the request line.
    void serve(int c)
    {
        std::string request;
        char buf[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<size_t>(n));
        }
        const auto sp = request.find(' ');
        const std::string path = request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
        if (path == "/hang") {
            while (!quit_.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } else if (path == "/redirect") {
            sendAll(c, "HTTP/1.1 302 Found\r\nLocation: " + url("/station.mp3") +
                           "\r\nContent-Length: 0\r\n\r\n");
        } else if (path == "/list.pls") {
            const std::string pls = "[playlist]\r\nNumberOfEntries=2\r\nFile1=" + url("/redirect") +
                                    "\r\nTitle1=Test\r\nFile2=http://127.0.0.1:1/none\r\n";
            sendAll(c, "HTTP/1.1 200 OK\r\nContent-Type: audio/x-scpls\r\nContent-Length: " +
                           std::to_string(pls.size()) + "\r\n\r\n" + pls);
        } else if (path == "/station.mp3") {
            // Metadata is interleaved only when the request contains exactly "Icy-MetaData: 1".
            const bool icy = request.find("Icy-MetaData: 1") != std::string::npos;
            const size_t metaint = 4096;
            std::string head = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: Testradio\r\n";
            if (icy) head += "icy-metaint: " + std::to_string(metaint) + "\r\n";
            sendAll(c, head + "\r\n");
            std::string meta = "StreamTitle='" + title_ + "';";
            // The metadata block is padded with zero bytes to a multiple of 16 and preceded by one
            // length byte counting 16-byte units. For example, "StreamTitle='Testtitel';" is 24
            // bytes, padded to 32, with length byte 2.
            meta.resize((meta.size() + 15) / 16 * 16, '\0');
            std::string out;
            // A metadata block follows each full 4096 bytes of body; a final partial chunk gets
            // none.
            for (size_t off = 0; off < body_.size(); off += metaint) {
                out += body_.substr(off, metaint);
                if (icy && off + metaint <= body_.size()) {
                    out += static_cast<char>(meta.size() / 16);
                    out += meta;
                }
            }
            sendAll(c, out);
        } else {
            sendAll(c, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        }
        ::close(c);
    }

    std::string body_, title_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> quit_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
    // Touched only by the accept thread and, once that thread has been joined, by the destructor.
    std::vector<std::thread> clients_;
};

} // namespace sonavo::audio::test
