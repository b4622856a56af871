#pragma once
// One HTTPS exchange with the receipt service: Tvk, the transport object that
// wraps the HTTP client and its TLS layer, and SendXML, through which every
// request goes. Retries and queueing belong to the callers; this only performs
// one POST and records its outcome in LastHTTPCode and LastCommError.
//
// TLS peers are verified (certificate chain and host name) and TLS 1.2 is the
// lowest version offered. The authorities trusted are the system's; the
// environment variable NORVANE_CA_BUNDLE can name a PEM file that takes the
// place of the system's bundle file (the system's certificate folder stays
// trusted), for a service with a private authority. The variable is read when
// a transport makes its first exchange; the bundle file is read at each new
// connection but parsed only when its content differs from the last parse in
// this process (see trusted_authorities.h). Every TLS or certificate
// failure gives an error text containing "SSL", which is how callers tell a
// TLS failure from a connection failure.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace receipt {

// HTTP status of the last response; -1 when the last exchange got none.
extern int32_t LastHTTPCode;
// Message of the error raised during the last exchange; empty when none.
extern std::string LastCommError;
// Whether the last exchange got its connection made (the TLS handshake
// included), so that its request may have reached the service even when no
// answer came. False when it failed before: refused, unreachable, a failed
// handshake or certificate check.
extern bool LastRequestSent;

// Environment variable naming a PEM file of trusted certificate authorities,
// used in place of the system's bundle file.
inline constexpr const char* kCaBundleEnvironment = "NORVANE_CA_BUNDLE";

// Read time-out used when none (or a value below 1) is set.
inline constexpr int32_t kDefaultReadTimeoutMs = 30'000;

// Largest response body accepted; a longer one fails the exchange.
inline constexpr size_t kMaxResponseBytes = 64u * 1024u * 1024u;

// Raised by Tvk::Post. For an answer whose status is not 2xx the message is the
// response's status line ("HTTP/1.1 404 Not Found", "HTTP/1.1 302 Found").
class ETransportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The transport object. Requests carry the content type set here (no charset
// is added), "Accept: text/html, */*", no SOAPAction and no
// "Expect: 100-continue"; cookies are kept for the object's lifetime; no proxy
// is used and redirects are not followed. Every Post opens a connection of its
// own and closes it at the end, so the transfer library never sends a request
// again by itself (as it does when a kept-alive connection it reuses turns out
// closed). One Post is bounded by the read time-out, connection included. While it waits on the
// user-interface thread of a running Qt application, pending events other than user input are let
// run so that open windows stay drawn.
class Tvk {
 public:
  Tvk();
  virtual ~Tvk();
  Tvk(const Tvk&) = delete;
  Tvk& operator=(const Tvk&) = delete;

  // Basic authentication of the request. The transport holds no
  // credentials, so no Authorization header is sent either way.
  virtual void SetBasicAuthentication(bool on);
  virtual void SetContentType(const std::string& contentType);
  // The request's length in bytes; -1 leaves it to the request body. A Post
  // whose body is of another length fails without sending.
  virtual void SetContentLength(int64_t length);
  // Bound of one exchange in milliseconds; 0 or less means 30 seconds.
  virtual void SetReadTimeout(int32_t milliseconds);
  // One HTTP POST of `body` to `url` (http or https only). Gives the response
  // body of a 2xx status; raises ETransportError on any other status (a
  // redirect, which is not followed, included), on a connection, TLS or
  // time-out failure, or on bad arguments.
  virtual std::string Post(const std::string& url, std::string_view body);
  // Status of the last response; -1 before any and after a failure without
  // response.
  virtual int32_t ResponseCode() const;
  // Status line of the last response ("HTTP/1.1 200 OK"); empty when none.
  virtual std::string ResponseText() const;
  // Whether the last Post made its connection (for https, the TLS handshake
  // completed), so that its request may have gone out.
  bool RequestSent() const { return requestSent_; }

  bool BasicAuthentication() const { return basicAuth_; }
  const std::string& ContentType() const { return contentType_; }
  int64_t ContentLength() const { return contentLength_; }
  int32_t ReadTimeout() const { return readTimeoutMs_; }
  // The bound actually applied to one exchange (connection and whole
  // transfer): the read time-out, or 30 seconds when that is 0 or less.
  int32_t EffectiveTimeoutMs() const;

 private:
  struct Curl;

  bool basicAuth_ = false;
  std::string contentType_ = "text/html";
  int64_t contentLength_ = -1;
  int32_t readTimeoutMs_ = 0;
  int32_t responseCode_ = -1;
  bool requestSent_ = false;
  std::string responseText_;
  std::unique_ptr<Curl> curl_;
};

// Posts `request` as "text/xml" to `url` and gives the response body. The
// read time-out is the main settings' send time-out in seconds (0 or less
// means 30). Uses `transport` when given, else a transport of its own for this
// call. Never raises: any failure leaves LastHTTPCode at the response's
// status (-1 without one), LastCommError at the error's message, and gives an
// empty text; LastRequestSent says whether the request may have gone out. The
// request is logged with card numbers masked.
std::string SendXML(const std::string& url, const std::string& request, Tvk* transport = nullptr);

// The address as it may be written to a log: credentials written into it
// ("https://user:password@host/") become "***".
std::string LoggableUrl(const std::string& url);

}  // namespace receipt
