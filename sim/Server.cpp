#include "Server.h"

#include <httplib.h>

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "ControlOrders.h"
#include "DemoData.h"
#include "Form.h"
#include "HttpServer.h"
#include "Operations.h"
#include "PayloadCipher.h"
#include "Png.h"
#include "QrImage.h"
#include "ServiceTable.h"
#include "Store.h"

using nlohmann::json;

namespace sim {

namespace {

// The client accepts exactly this type for its JSON replies.
const char* const replyType = "text/plain";

// Set while a worker thread answers with an injected error fault, so the error handler leaves
// the fault's body as it is. The error handler clears it: a request the HTTP layer refuses
// before any route runs on the same thread must not inherit it.
thread_local bool answeredWithFault = false;

std::string dump(const json& value)
{
    // Request texts may hold any bytes; invalid UTF-8 must not throw while answering.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

void reply(httplib::Response& response, int status, const json& body,
           const char* type = replyType)
{
    response.status = status;
    response.set_content(dump(body), type);
}

json envelope(const char* code, const char* description)
{
    return {{"resultCode", code}, {"resultDesc", description}};
}

// The body gzip-compressed with its CRC-32 spoiled: a reader inflates it to the end and then
// finds the check does not match, as with a body damaged on the way.
std::string spoiledGzip(const std::string& body)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("cannot start gzip compression");
    std::string out(deflateBound(&stream, static_cast<uLong>(body.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    stream.avail_in = static_cast<uInt>(body.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("cannot gzip a fault's body");
    // The trailer is the CRC-32 and then the length, four bytes each.
    out[out.size() - 8] = static_cast<char>(out[out.size() - 8] ^ 0xFF);
    return out;
}

// Sends `sent` under a Content-Length of `promised` bytes. A provider that stops short makes
// httplib close the connection, which is how a cut-short body looks to the client. httplib
// compresses only bodies it holds itself, never a provider's, so a gzip label stays the only one.
void sendThroughProvider(httplib::Response& response, std::string sent, size_t promised,
                         const std::string& contentType)
{
    const bool whole = sent.size() == promised;
    response.set_content_provider(
        promised, contentType,
        [sent = std::move(sent), whole](size_t, size_t, httplib::DataSink& sink) {
            return sink.write(sent.data(), sent.size()) && whole;
        });
    if (contentType.empty())
        response.headers.erase("Content-Type");
}

bool isLoopback(const std::string& address)
{
    return address == "::1" || address.rfind("127.", 0) == 0
        || address.rfind("::ffff:127.", 0) == 0;
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size()
        && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// httplib adds the peer's and its own address to the headers; they were never sent.
bool pseudoHeader(const std::string& name)
{
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR"
        || name == "LOCAL_PORT";
}

// A JSON integer within [low, high]; huge values are refused rather than cut down to int.
std::optional<std::int64_t> integerIn(const json& value, std::int64_t low, std::int64_t high)
{
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(high))
            return std::nullopt;
        return static_cast<std::int64_t>(n);
    }
    if (!value.is_number_integer())
        return std::nullopt;
    const auto n = value.get<std::int64_t>();
    if (n < low || n > high)
        return std::nullopt;
    return n;
}

// Whether JSON text nests arrays and objects deeper than limit, found without parsing it: a
// parsed document is copied recursively, so a deep one would exhaust the stack.
bool nestedDeeperThan(const std::string& text, int limit)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// Why host:port cannot be bound, found by trying it again with a socket of our own: httplib
// only says that it failed.
std::string bindFailure(const std::string& host, int port)
{
    const std::string where = host + ":" + std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int resolved = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (resolved != 0)
        return "cannot listen on " + where + ": " + ::gai_strerror(resolved);
    int error = 0;
    for (const addrinfo* at = found; at; at = at->ai_next) {
        const int sock = ::socket(at->ai_family, at->ai_socktype, at->ai_protocol);
        if (sock < 0) {
            error = errno;
            continue;
        }
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        const bool bound = ::bind(sock, at->ai_addr, at->ai_addrlen) == 0;
        error = bound ? 0 : errno;
        ::close(sock);
        if (bound || error == EADDRINUSE)
            break;
    }
    ::freeaddrinfo(found);
    if (error == EADDRINUSE)
        return "port " + std::to_string(port) + " on " + host + " is already in use";
    if (error != 0)
        return "cannot listen on " + where + ": " + std::strerror(error);
    return "cannot listen on " + where;
}

std::string tilePicture(const std::string& name)
{
    // A plain tile per service: a colour of its own, darker towards the bottom, a light band.
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    const int width = 300;
    const int height = 200;
    const int r = 80 + static_cast<int>(hash & 0x7f);
    const int g = 80 + static_cast<int>((hash >> 8) & 0x7f);
    const int b = 80 + static_cast<int>((hash >> 16) & 0x7f);
    std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const bool band = y > 120 && y < 150;
        for (int x = 0; x < width; ++x) {
            const size_t at = (static_cast<size_t>(y) * width + x) * 3;
            const int shade = y / 4;
            pixels[at] = static_cast<std::uint8_t>(band ? 240 : std::max(0, r - shade));
            pixels[at + 1] = static_cast<std::uint8_t>(band ? 240 : std::max(0, g - shade));
            pixels[at + 2] = static_cast<std::uint8_t>(band ? 240 : std::max(0, b - shade));
        }
    }
    return Png::rgb(width, height, pixels);
}

} // namespace

Server::Server(Config config)
    : config_(std::move(config))
    , store_(std::make_unique<Store>(config_.database))
    , requests_(config_.requestLogBytes)
{
    store_->ensureSchema([this] { DemoData::seed(*store_); });
    operations_ = std::make_unique<Operations>(*store_, std::chrono::minutes(config_.maxSkewMinutes));
}

Server::~Server()
{
    stop();
}

void Server::start()
{
    if (http_)
        throw std::logic_error("server already started");
    // A client that gives up (a test's time-out) closes its socket under a late answer;
    // writing there must not end the process.
    static std::once_flag ignorePipe;
    std::call_once(ignorePipe, [] { std::signal(SIGPIPE, SIG_IGN); });

    // A request line and headers fit in far less than 64 KiB; a body sent in chunks may take
    // some more bytes than its length.
    http_ = std::make_unique<HttpServer>(config_.requestDeadline, 64 * 1024 + 2 * maxBody);
    auto& http = *http_;
    http.set_read_timeout(5, 0);
    http.set_write_timeout(5, 0);
    http.set_payload_max_length(maxBody);
    http.setKeepAlive(config_.keepAliveIdle, config_.maxRequestsPerConnection);

    const auto withBody = [this](const httplib::Request& request, httplib::Response& response,
                                 const httplib::ContentReader& reader) {
        onRequest(request, response, &reader);
    };
    const auto withoutReader = [this](const httplib::Request& request,
                                      httplib::Response& response) {
        onRequest(request, response, nullptr);
    };
    http.Post(".*", withBody);
    http.Get(".*", withoutReader);
    http.Delete(".*", withoutReader);
    http.Put(".*", withoutReader);
    http.Patch(".*", withoutReader);

    http.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request&, httplib::Response& response) {
            if (std::exchange(answeredWithFault, false) || !response.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            switch (response.status) {
            case 404: reply(response, 404, envelope("ERROR_NOT_FOUND", "接口不存在")); break;
            case 413: reply(response, 413, envelope("ERROR_TOO_LARGE", "请求内容过大")); break;
            case 400: reply(response, 400, envelope("ERROR_BAD_REQUEST", "请求格式错误")); break;
            default: reply(response, response.status, envelope("ERROR_SERVER", "服务器错误")); break;
            }
            return httplib::Server::HandlerResponse::Handled;
        }));
    http.set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
            reply(response, 500, envelope("ERROR_SERVER", "服务器内部错误"));
        });

    // httplib listens with a backlog of 5; a burst of clients (twenty consumes at once) would
    // see dropped connections. Catch the listening socket to widen it after the bind, and
    // allow address reuse only, not port sharing, so a second simulator cannot silently take
    // half of this one's port.
    auto listening = std::make_shared<std::atomic<int>>(-1);
    http.set_socket_options([listening](int sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        *listening = sock;
    });

    int bound = -1;
    if (config_.port == 0)
        bound = http.bind_to_any_port(config_.bind);
    else if (config_.port > 0 && config_.port < 65536 && http.bind_to_port(config_.bind, config_.port))
        bound = config_.port;
    if (bound <= 0) {
        http_.reset();
        throw std::runtime_error(bindFailure(config_.bind, config_.port));
    }
    if (*listening >= 0)
        ::listen(*listening, SOMAXCONN);
    port_ = bound;
    thread_ = std::thread([this] { http_->listen_after_bind(); });
    // Connections made before the accept loop runs wait in the backlog; waiting for it only
    // makes stop() safe right after start().
    for (int i = 0; i < 5000 && !http_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

size_t Server::connectionsAccepted() const
{
    return http_ ? http_->connectionsAccepted() : 0;
}

void Server::stop()
{
    {
        std::lock_guard<std::mutex> lock(stopMutex_);
        stopping_ = true;
    }
    stopSignal_.notify_all();
    if (thread_.joinable()) {
        http_->cutConnections();
        http_->stop();
        thread_.join();
    }
}

void Server::releaseHeldAnswers()
{
    {
        std::lock_guard<std::mutex> lock(stopMutex_);
        ++releases_;
    }
    stopSignal_.notify_all();
}

void Server::reset(int callerRequests)
{
    {
        std::lock_guard<std::mutex> lock(stopMutex_);
        ++resets_;
    }
    stopSignal_.notify_all();
    faults_.clear();
    // A request's work is short once its held answer has ended; one stuck reading a slow body
    // has its own deadline, and is not waited for beyond it.
    const auto deadline = std::chrono::steady_clock::now() + config_.requestDeadline;
    while (requestsUnderWay_.load() > callerRequests && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    store_->reset([this] { DemoData::seed(*store_); });
    faults_.clear();
    requests_.clear();
}

std::string Server::root() const
{
    std::string host = config_.bind;
    if (host.empty() || host == "0.0.0.0")
        host = "127.0.0.1";
    else if (host == "::")
        host = "[::1]";
    else if (host.find(':') != std::string::npos)
        host = "[" + host + "]";
    return "http://" + host + ":" + std::to_string(port_);
}

std::string Server::originOf(const httplib::Request& request) const
{
    // Pictures are addressed the way the client reached us, so a client on another machine
    // gets URLs it can open. A Host header of odd characters is not trusted.
    const std::string host = request.get_header_value("Host");
    if (host.empty() || host.size() > 255)
        return root();
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
        if (!ok)
            return root();
    }
    return "http://" + host;
}

void Server::onRequest(const httplib::Request& request, httplib::Response& response,
                       const httplib::ContentReader* reader)
{
    answeredWithFault = false;
    ++requestsUnderWay_;
    struct UnderWay {
        std::atomic<int>& count;
        ~UnderWay() { --count; }
    } underWay{requestsUnderWay_};
    std::string body;
    bool tooLarge = false;
    bool complete = true;
    if (reader) {
        const auto receive = [&](const char* data, size_t length) {
            if (body.size() + length > maxBody) {
                tooLarge = true;
                return false;
            }
            body.append(data, length);
            return true;
        };
        try {
            // A multipart body has to be read through the multipart reader; its parts are
            // kept as raw text, which no operation accepts.
            if (request.is_multipart_form_data())
                complete = (*reader)([](const httplib::MultipartFormData&) { return true; }, receive);
            else
                complete = (*reader)(receive);
        } catch (const std::exception&) {
            complete = false;
        }
        if (response.status == 413)
            tooLarge = true;
    } else {
        body = request.body;
    }

    const bool control = config_.control && startsWith(request.path, "/__sim/");
    // Only the test endpoints read the log, and only loopback peers may use them: without them
    // it would only grow, and nobody else's requests belong in it.
    if (config_.control && !control && isLoopback(request.remote_addr)) {
        RequestLog::Entry entry;
        entry.method = request.method;
        entry.path = request.path;
        for (const auto& [name, value] : request.headers)
            if (!pseudoHeader(name))
                entry.headers.emplace_back(name, value);
        if (!tooLarge) {
            entry.form = Form::parse(body).fields();
            entry.body = body;
        }
        requests_.add(std::move(entry));
    }

    try {
        if (tooLarge) {
            reply(response, 413, envelope("ERROR_TOO_LARGE", "请求内容过大"));
        } else if (!complete) {
            reply(response, 400, envelope("ERROR_BAD_REQUEST", "请求格式错误"));
        } else if (control) {
            if (!isLoopback(request.remote_addr))
                reply(response, 403, envelope("ERROR_FORBIDDEN", "仅限本机访问"), "application/json");
            else
                answerControl(request, body, response);
        } else if (!applyFault(request.path, response)) {
            if (request.method == "POST" && operations_->knows(request.path))
                answerOperation(request, body, response);
            else if (request.method == "GET")
                answerGet(request, response);
            else
                reply(response, 404, envelope("ERROR_NOT_FOUND", "接口不存在"));
        }
    } catch (const std::exception& error) {
        std::cerr << "korvane-platform-sim: " << request.method << " " << request.path << ": "
                  << error.what() << std::endl;
        reply(response, 500, envelope("ERROR_SERVER", "服务器内部错误"));
    }
    if (config_.log)
        log(request, response);
}

bool Server::applyFault(const std::string& path, httplib::Response& response)
{
    const auto fault = faults_.take(path);
    if (!fault)
        return false;
    if (fault->delayMs > 0) {
        std::unique_lock<std::mutex> lock(stopMutex_);
        const unsigned resets = resets_;
        const unsigned releases = releases_;
        stopSignal_.wait_for(lock, std::chrono::milliseconds(fault->delayMs), [this, resets, releases] {
            return stopping_ || resets_ != resets || releases_ != releases;
        });
        if (stopping_ || resets_ != resets) {
            reply(response, 503, envelope("ERROR_SERVER", stopping_ ? "服务器正在停止" : "服务器已重置"));
            return true;
        }
    }
    if (fault->status == 0)
        return false;
    // Only error statuses reach the error handler, which clears the flag again.
    answeredWithFault = fault->status >= 400;
    response.status = fault->status;
    switch (fault->kind) {
    case FaultTable::Kind::Complete:
        if (fault->contentType.empty())
            response.body = fault->body;
        else
            response.set_content(fault->body, fault->contentType);
        break;
    case FaultTable::Kind::Truncated:
        sendThroughProvider(response, fault->body, fault->body.size() + 512, fault->contentType);
        break;
    case FaultTable::Kind::BadGzip: {
        std::string spoiled = spoiledGzip(fault->body);
        const size_t length = spoiled.size();
        sendThroughProvider(response, std::move(spoiled), length, fault->contentType);
        response.set_header("Content-Encoding", "gzip");
        break;
    }
    }
    return true;
}

void Server::answerOperation(const httplib::Request& request, const std::string& body,
                             httplib::Response& response)
{
    const std::string type = lowerAscii(request.get_header_value("Content-Type"));
    if (!type.empty() && !startsWith(type, "application/x-www-form-urlencoded")) {
        json refusal = envelope("ERROR_PARAM", "参数错误");
        refusal["field"] = "Content-Type";
        reply(response, 200, refusal);
        return;
    }
    const Form form = Form::parse(body);
    reply(response, 200, operations_->handle(request.path, form, {originOf(request)}));
}

void Server::answerGet(const httplib::Request& request, httplib::Response& response)
{
    const std::string& path = request.path;
    const std::string shopPrefix = "/sim/shop/";
    const std::string imagePrefix = "/sim/images/";
    // Pictures never change at their address; a freshness lifetime lets clients show their
    // stored copy without asking, as they would with a real picture host.
    const char* const pictureCacheControl = "max-age=86400";
    if (startsWith(path, shopPrefix) && endsWith(path, "/qr.png")) {
        const std::string id = path.substr(shopPrefix.size(),
                                           path.size() - shopPrefix.size() - std::string("/qr.png").size());
        const bool digits = !id.empty() && id.size() <= 9
            && id.find_first_not_of("0123456789") == std::string::npos;
        const bool known = digits && store_->transaction([&] {
            Statement query = store_->prepare("SELECT 1 FROM shops WHERE id = ?");
            query.bind(1, static_cast<std::int64_t>(std::stoll(id)));
            return query.step();
        });
        if (known) {
            response.status = 200;
            response.set_content(QrImage::png("korvane://shop/" + id), "image/png");
            response.set_header("Cache-Control", pictureCacheControl);
            return;
        }
    } else if (startsWith(path, imagePrefix) && endsWith(path, ".png")) {
        const std::string name = path.substr(imagePrefix.size(), path.size() - imagePrefix.size() - 4);
        if (ServiceTable::isImage(name)) {
            response.status = 200;
            response.set_content(picture(name), "image/png");
            response.set_header("Cache-Control", pictureCacheControl);
            return;
        }
    } else if (path == "/sim/code.png") {
        // A customer's QR code for demos: ?payload= is enciphered the way customers' codes
        // are, ?text= is drawn as it is.
        std::string text;
        if (request.has_param("payload"))
            text = PayloadCipher::encipher(request.get_param_value("payload"));
        else if (request.has_param("text"))
            text = request.get_param_value("text");
        const std::string png = text.empty() || text.size() > 2000 ? std::string() : QrImage::png(text);
        if (!png.empty()) {
            response.status = 200;
            response.set_content(png, "image/png");
            return;
        }
        reply(response, 400, envelope("ERROR_PARAM", "参数错误"));
        return;
    }
    reply(response, 404, envelope("ERROR_NOT_FOUND", "接口不存在"));
}

void Server::answerControl(const httplib::Request& request, const std::string& body,
                           httplib::Response& response)
{
    const char* const type = "application/json";
    if (request.path == "/__sim/faults" && request.method == "POST") {
        if (nestedDeeperThan(body, maxJsonDepth)) {
            reply(response, 400, envelope("ERROR_PARAM", "参数错误"), type);
            return;
        }
        const json parsed = json::parse(body, nullptr, false);
        if (parsed.is_discarded() || !(parsed.is_object() || parsed.is_array())) {
            reply(response, 400, envelope("ERROR_PARAM", "参数错误"), type);
            return;
        }
        std::vector<FaultTable::Fault> faults;
        for (const json& item : parsed.is_array() ? parsed : json::array({parsed})) {
            FaultTable::Fault fault;
            const auto field = [&item](const char* name, std::int64_t fallback, std::int64_t low,
                                       std::int64_t high) -> std::optional<std::int64_t> {
                if (!item.contains(name))
                    return fallback;
                return integerIn(item[name], low, high);
            };
            const bool shaped = item.is_object() && item.contains("path") && item["path"].is_string()
                && startsWith(item["path"].get<std::string>(), "/")
                && (!item.contains("contentType") || item["contentType"].is_string())
                && (!item.contains("body") || item["body"].is_string())
                && (!item.contains("kind") || item["kind"].is_string());
            const auto status = shaped ? field("status", 0, 0, 599) : std::nullopt;
            const auto delayMs = shaped ? field("delayMs", 0, 0, 600000) : std::nullopt;
            const auto count = shaped ? field("count", 1, -1, std::numeric_limits<int>::max())
                                      : std::nullopt;
            const auto kind = shaped ? FaultTable::kindNamed(item.value("kind", std::string("complete")))
                                     : std::nullopt;
            const bool ok = status && delayMs && count && kind;
            if (ok) {
                fault.path = item["path"].get<std::string>();
                fault.status = static_cast<int>(*status);
                fault.contentType = item.value("contentType", std::string(replyType));
                fault.body = item.value("body", std::string());
                fault.delayMs = static_cast<int>(*delayMs);
                fault.count = static_cast<int>(*count);
                fault.kind = *kind;
            }
            // A damaged body needs a body of the fault's own: status 0 answers normally.
            const bool damagedWithoutAnswer = fault.status == 0 && fault.kind != FaultTable::Kind::Complete;
            if (!ok || (fault.status != 0 && fault.status < 100) || damagedWithoutAnswer) {
                reply(response, 400, envelope("ERROR_PARAM", "参数错误"), type);
                return;
            }
            faults.push_back(fault);
        }
        for (const auto& fault : faults)
            faults_.add(fault);
        reply(response, 200, envelope("SUCCESS", "操作成功"), type);
    } else if (request.path == "/__sim/faults" && request.method == "DELETE") {
        faults_.clear();
        reply(response, 200, envelope("SUCCESS", "操作成功"), type);
    } else if (request.path == "/__sim/orders" && request.method == "POST") {
        const json parsed = nestedDeeperThan(body, maxJsonDepth) ? json() : json::parse(body, nullptr, false);
        const ControlReply added = parsed.is_object() ? addOrder(*store_, parsed)
                                                      : ControlReply{400, envelope("ERROR_PARAM", "参数错误")};
        reply(response, added.status, added.body, type);
    } else if (request.path == "/__sim/requests" && request.method == "GET") {
        response.status = 200;
        response.set_content(requests_.toJsonText(), type);
    } else if (request.path == "/__sim/requests" && request.method == "DELETE") {
        requests_.clear();
        reply(response, 200, envelope("SUCCESS", "操作成功"), type);
    } else if (request.path == "/__sim/reset" && request.method == "POST") {
        reset(1);
        reply(response, 200, envelope("SUCCESS", "操作成功"), type);
    } else {
        reply(response, 404, envelope("ERROR_NOT_FOUND", "接口不存在"), type);
    }
}

std::string Server::picture(const std::string& name)
{
    std::lock_guard<std::mutex> lock(picturesMutex_);
    auto it = pictures_.find(name);
    if (it == pictures_.end())
        it = pictures_.emplace(name, tilePicture(name)).first;
    return it->second;
}

void Server::log(const httplib::Request& request, const httplib::Response& response)
{
    std::string outcome;
    if (response.status == 200 && startsWith(response.body, "{")) {
        const json parsed = json::parse(response.body, nullptr, false);
        if (parsed.is_object() && parsed.contains("resultCode") && parsed["resultCode"].is_string())
            outcome = " " + parsed["resultCode"].get<std::string>();
    }
    static std::mutex logMutex;
    std::lock_guard<std::mutex> lock(logMutex);
    std::cerr << request.method << " " << request.path << " -> " << response.status << outcome
              << std::endl;
}

} // namespace sim
