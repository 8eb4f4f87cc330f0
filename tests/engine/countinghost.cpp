#include "countinghost.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

CountingHost::~CountingHost() {
    if (m_thread.joinable()) {
        const char stop = 1;
        if (write(m_stop[1], &stop, 1) != 1) {
            // The thread ends when the pipe does.
        }
        m_thread.join();
    }
    for (int fd : {m_listener, m_stop[0], m_stop[1]})
        if (fd >= 0)
            close(fd);
}

bool CountingHost::Start() {
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0 || pipe2(m_stop, O_CLOEXEC) != 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The zeroed address leaves port 0, so the kernel chooses one; getsockname reads the chosen
    // port back.
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, 64) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return false;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CountingHost::Run() {
    std::vector<pollfd> fds{{m_stop[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
    for (;;) {
        // A failing poll, for example one interrupted by a signal, is simply retried.
        if (poll(fds.data(), fds.size(), -1) < 0)
            continue;
        // Any event on the stop pipe, data or hangup, ends the loop before the listener or clients
        // are handled.
        if (fds[0].revents)
            break;
        if (fds[1].revents & POLLIN) {
            const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                ++m_connections;
                fds.push_back({client, POLLIN, 0});
            }
        }
        for (size_t i = 2; i < fds.size();) {
            if (fds[i].revents) {
                char buffer[4096];
                const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
                if (got > 0) {
                    m_bytes += got;
                } else {
                    close(fds[i].fd);
                    fds.erase(fds.begin() + static_cast<long>(i));
                    continue;
                }
            }
            fds[i].revents = 0;
            ++i;
        }
    }
    // Clients still open at stop are closed here; the listener and pipe are left to the
    // destructor.
    for (size_t i = 2; i < fds.size(); ++i)
        close(fds[i].fd);
}
