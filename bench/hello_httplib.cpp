// A hello-world server on cpp-httplib, the simulator's HTTP library, as the ceiling its request
// rate is compared with: GET /hello answers a fixed text. Listens on 127.0.0.1 and the port given
// (0 or none: a free one), prints its root ("http://127.0.0.1:PORT") on the first line of
// standard output, and serves until killed.

#include <httplib.h>

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    const int wanted = argc > 1 ? std::atoi(argv[1]) : 0;
    httplib::Server server;
    // Without it, a kept-alive connection's answer waits for the peer's delayed acknowledgement
    // (Nagle), and the rate measured would be that of the timer, not of the library.
    server.set_tcp_nodelay(true);
    server.Get("/hello", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("hello, world\n", "text/plain");
    });
    const int port
        = wanted > 0 ? (server.bind_to_port("127.0.0.1", wanted) ? wanted : -1) : server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        std::cerr << "hello_httplib: cannot listen on 127.0.0.1:" << wanted << "\n";
        return 1;
    }
    std::cout << "http://127.0.0.1:" << port << std::endl;
    return server.listen_after_bind() ? 0 : 1;
}
