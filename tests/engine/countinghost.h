// A plain TCP host on the loopback that counts what it receives and never
// answers: the connections made to it and the bytes they brought. It runs
// on a thread of its own, so a test that blocks in an open still has it
// counting, and ends with the object.
#pragma once

#include <atomic>
#include <thread>

class CountingHost {
public:
    CountingHost() = default;
    ~CountingHost();
    CountingHost(const CountingHost&) = delete;
    CountingHost& operator=(const CountingHost&) = delete;

    // Listens on 127.0.0.1, on a port of the system's choice; false on
    // failure.
    bool Start();
    int Port() const { return m_port; }
    int Connections() const { return m_connections.load(); }
    long long Bytes() const { return m_bytes.load(); }

private:
    void Run();

    int m_listener = -1;
    int m_stop[2] = {-1, -1};   // a pipe that ends the thread
    int m_port = 0;
    std::atomic<int> m_connections{0};
    std::atomic<long long> m_bytes{0};
    std::thread m_thread;
};
