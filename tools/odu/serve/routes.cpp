#include "routes.h"

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "access.h"
#include "assets.h"
#include "failure.h"
#include "metrics.h"

namespace odu::serve {

namespace {

constexpr size_t kMaxRecords = 20000;  // more than a whole ring
constexpr size_t kMaxVisits = 1000;
constexpr size_t kDefaultVisits = 200;
constexpr size_t kMaxCsvRecords = 200000;
constexpr int64_t kDay = 86400;
constexpr char kCookie[] = "odu_token";

// Answers with a status and a message for people; thrown by the handlers.
struct HttpError {
  int status;
  std::string message;
};

// Invalid UTF-8, for instance in a name echoed from the address, is replaced in the output; by
// default dump would throw on it.
void SendJson(httplib::Response& res, const Json& body, int status = 200) {
  res.status = status;
  // Compact: a range of records is large enough without indentation.
  res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace),
                  "application/json");
}

void SendError(httplib::Response& res, int status, const std::string& why) {
  SendJson(res, {{"error", why}}, status);
}

// For "a=1; odu_token=abc" the parts are "a=1" and " odu_token=abc"; the leading space goes, and
// the "=" in the comparison keeps longer names with the same start from matching. The first match
// wins.
std::optional<std::string> Cookie(const httplib::Request& req,
                                  const std::string& name) {
  const std::string all = req.get_header_value("Cookie");
  std::istringstream in(all);
  for (std::string part; std::getline(in, part, ';');) {
    const size_t start = part.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    part = part.substr(start);
    if (part.rfind(name + "=", 0) == 0) return part.substr(name.size() + 1);
  }
  return std::nullopt;
}

// Rejects parameters the route does not know: a misspelt "form" would
// otherwise silently give the default range.
void OnlyParams(const httplib::Request& req, std::set<std::string> known) {
  // The token may come with any address and was dealt with before routing, so no route has to list
  // it.
  known.insert("token");
  for (const auto& [key, value] : req.params) {
    if (!known.count(key)) throw HttpError{400, "unknown parameter " + key};
    if (req.get_param_value_count(key) > 1)
      throw HttpError{400, "parameter " + key + " given twice"};
  }
}

std::optional<int64_t> TimeParam(const httplib::Request& req, const char* key) {
  if (!req.has_param(key)) return std::nullopt;
  const std::string text = req.get_param_value(key);
  const std::optional<int64_t> t = ParseTime(text);
  // Limited to 0 up to the largest signed 32-bit time; anything else is answered with 400, while
  // an absent parameter gives nullopt.
  if (!t || *t < 0 || *t > INT32_MAX)
    throw HttpError{400, std::string(key) +
                             " wants a UTC time such as 2024-03-05T07:08:09Z "
                             "or seconds since 1970, not '" +
                             text + "'"};
  return t;
}

size_t LimitParam(const httplib::Request& req, size_t fallback, size_t most) {
  if (!req.has_param("limit")) return fallback;
  const std::string text = req.get_param_value("limit");
  const std::string why = "limit wants a number from 1 to " +
                          std::to_string(most) + ", not '" + text + "'";
  // At most nine digits, so stoul cannot overflow: the largest is 999999999. Signs and spaces are
  // refused too, since stoul itself would accept them.
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string::npos)
    throw HttpError{400, why};
  const size_t n = std::stoul(text);
  // A limit above the maximum is an error, not cut down silently.
  if (n < 1 || n > most) throw HttpError{400, why};
  return n;
}

class Api {
 public:
  Api(Reader& reader, const RouteOptions& options)
      : reader_(reader), options_(options) {}

  Json Unit(const std::string& name) {
    // Used both for the data and as the check that a name exists, which gives the 404.
    std::optional<Json> unit =
        reader_.Unit(name, options_.now(), options_.staleAfterS);
    if (!unit) throw HttpError{404, "no unit " + name + " in the database"};
    return *unit;
  }

  // The range a request asks for; by default the day up to the unit's
  // newest record.
  TimeRange Range(const httplib::Request& req, const std::string& name) {
    // The times are parsed before the database is asked, so a malformed one gives 400 even for an
    // unknown unit.
    const std::optional<int64_t> from = TimeParam(req, "from");
    std::optional<int64_t> to = TimeParam(req, "to");
    const Json unit = Unit(name);
    if (!to) {
      const Json& last = unit["records"]["last"];
      // A unit without records has null here, and the range then ends now.
      to = last.is_number() ? last.get<int64_t>() : options_.now();
      // A start after the newest record would give an empty, reversed range. With the newest at
      // 500000 and from 600000, the end becomes 686400.
      if (from && *from > *to) to = *from + kDay;
    }
    // With the newest record at 500000 and no parameters the range is 413600 to 500000; the start
    // never falls below 0.
    TimeRange r{from.value_or(std::max<int64_t>(0, *to - kDay)), *to};
    if (r.from > r.to) throw HttpError{400, "from is after to"};
    return r;
  }

  using UnitRoute = std::function<void(
      const httplib::Request&, httplib::Response&, const std::string& name)>;

  Reader& reader_;
  const RouteOptions& options_;
  std::map<std::string, UnitRoute> unitRoutes_;
};

// /api/units/NAME[/REST] as sent: NAME percent-decoded, REST as it is.
struct UnitAddress {
  std::string name;
  std::string rest;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<UnitAddress> ParseUnitAddress(const httplib::Request& req) {
  static const std::string kPrefix = "/api/units/";
  const std::string path = req.target.substr(0, req.target.find('?'));
  if (path.rfind(kPrefix, 0) != 0) return std::nullopt;
  const size_t end = path.find('/', kPrefix.size());
  UnitAddress a;
  if (end != std::string::npos) {
    a.rest = path.substr(end + 1);
    if (a.rest.empty()) return std::nullopt;
  }
  const std::string sent = path.substr(kPrefix.size(), end - kPrefix.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    if (sent[i] != '%') {
      a.name += sent[i];
      continue;
    }
    const int high = i + 2 < sent.size() ? HexDigit(sent[i + 1]) : -1;
    const int low = high >= 0 ? HexDigit(sent[i + 2]) : -1;
    if (low < 0) throw HttpError{400, "a unit name with a broken %-escape"};
    a.name += static_cast<char>(high * 16 + low);
    i += 2;
  }
  if (a.name.empty()) return std::nullopt;
  return a;
}

// Runs a handler; its HttpError and the database's failures become JSON
// answers.
template <class F>
httplib::Server::Handler Guarded(F f) {
  // By the time a catch runs, a Reader method that threw has already dropped its connection, so
  // the next request starts with a new one.
  return [f](const httplib::Request& req, httplib::Response& res) {
    try {
      f(req, res);
    } catch (const HttpError& e) {
      SendError(res, e.status, e.message);
    } catch (const std::exception& e) {
      SendError(res, 500, e.what());
    }
  };
}

void ServeAsset(httplib::Response& res, const std::string& name) {
  const Asset* asset = FindAsset(name);
  if (!asset) return SendError(res, 404, "no file " + name);
  res.set_content(reinterpret_cast<const char*>(asset->data), asset->size,
                  std::string(asset->type) + "; charset=utf-8");
}

// The token from the Authorization header, the query (`fromQuery`) or the
// page's cookie; empty when the request carries none.
std::string GivenToken(const httplib::Request& req, bool* fromQuery) {
  *fromQuery = false;
  const std::string auth = req.get_header_value("Authorization");
  if (auth.rfind("Bearer ", 0) == 0) return auth.substr(7);
  if (req.has_param("token")) {
    *fromQuery = true;
    return req.get_param_value("token");
  }
  if (std::optional<std::string> c = Cookie(req, kCookie)) return *c;
  return "";
}

// Before any route: the headers of every answer, the token, GET only.
httplib::Server::HandlerResponse Screen(const httplib::Request& req,
                                        httplib::Response& res,
                                        const RouteOptions& options) {
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Referrer-Policy", "no-referrer");
  res.set_header("Cache-Control", "no-store");
  res.set_header("Content-Security-Policy",
                 "default-src 'self'; img-src 'self' data:; "
                 "style-src 'self' 'unsafe-inline'; frame-ancestors 'none'");
  if (options.token) {
    bool fromQuery = false;
    const std::string given = GivenToken(req, &fromQuery);
    if (given.empty() || !SameToken(given, *options.token)) {
      SendError(res, 401,
                given.empty() ? "this server wants its token (header "
                                "Authorization: Bearer TOKEN, or ?token=)"
                              : "wrong token");
      return httplib::Server::HandlerResponse::Handled;
    }
    // The page's own requests (scripts, API calls, the CSV link) then
    // carry it without putting it into every address.
    if (fromQuery)
      res.set_header("Set-Cookie", std::string(kCookie) + "=" + given +
                                       "; HttpOnly; SameSite=Strict; "
                                       "Path=/");
  }
  if (req.method != "GET" && req.method != "HEAD") {
    SendError(res, 405, "the dashboard only reads: GET only");
    return httplib::Server::HandlerResponse::Handled;
  }
  return httplib::Server::HandlerResponse::Unhandled;
}

void InstallPages(httplib::Server& server) {
  server.Get("/",
             Guarded([](const httplib::Request& req, httplib::Response& res) {
               OnlyParams(req, {});
               ServeAsset(res, "index.html");
             }));
  server.Get(R"(/assets/([A-Za-z0-9._-]+))",
             Guarded([](const httplib::Request& req, httplib::Response& res) {
               ServeAsset(res, req.matches[1]);
             }));
}

// The fleet, a unit, its live values.
void InstallUnitRoutes(httplib::Server& server,
                       const std::shared_ptr<Api>& api) {
  server.Get(
      "/api/units",
      Guarded([api](const httplib::Request& req, httplib::Response& res) {
        OnlyParams(req, {});
        SendJson(res, {{"units", api->reader_.Fleet(api->options_.now(),
                                                    api->options_.staleAfterS)},
                       {"now", api->options_.now()},
                       {"staleAfterS", api->options_.staleAfterS}});
      }));
  // A name may hold "/" (sent as %2F), and the server has decoded the path
  // before it is matched: the unit's routes are told apart in the address
  // as sent.
  server.Get(R"(/api/units/.+)", Guarded([api](const httplib::Request& req,
                                               httplib::Response& res) {
               const std::optional<UnitAddress> address = ParseUnitAddress(req);
               const auto route = address ? api->unitRoutes_.find(address->rest)
                                          : api->unitRoutes_.end();
               if (route == api->unitRoutes_.end())
                 throw HttpError{404, "no such API: " + req.path};
               route->second(req, res, address->name);
             }));
}

// The routes below a unit, by what follows its name in the address.
void AddUnitRoutes(Api& api) {
  auto& routes = api.unitRoutes_;
  routes[""] = [&api](const httplib::Request& req, httplib::Response& res,
                      const std::string& name) {
    OnlyParams(req, {});
    Json unit = api.Unit(name);
    unit["live"] = api.options_.live && api.options_.live->Has(name);
    SendJson(res, unit);
  };
  // Polled by the page while its live panel is on; each request keeps the
  // unit's session going a while longer.
  routes["live"] = [&api](const httplib::Request& req, httplib::Response& res,
                          const std::string& name) {
    OnlyParams(req, {});
    LiveSessions* live = api.options_.live;
    std::optional<Json> state;
    if (live) state = live->Poll(name);
    if (state) return SendJson(res, *state);
    api.Unit(name);  // 404 for a unit nobody knows
    throw HttpError{409, api.options_.unitsFile.empty()
                             ? "no live values: odu serve was given no units "
                               "file (--config)"
                             : "no live values: " + name + " is not in " +
                                   api.options_.unitsFile};
  };
  routes["records"] = [&api](const httplib::Request& req,
                             httplib::Response& res, const std::string& name) {
    OnlyParams(req, {"from", "to", "limit"});
    const size_t limit = LimitParam(req, kMaxRecords, kMaxRecords);
    const TimeRange range = api.Range(req, name);
    SendJson(res, api.reader_.Records(name, range, limit));
  };
  routes["visits"] = [&api](const httplib::Request& req, httplib::Response& res,
                            const std::string& name) {
    OnlyParams(req, {"from", "to", "limit"});
    const size_t limit = LimitParam(req, kDefaultVisits, kMaxVisits);
    api.Unit(name);
    TimeRange range{TimeParam(req, "from").value_or(0),
                    TimeParam(req, "to").value_or(INT32_MAX)};
    if (range.from > range.to) throw HttpError{400, "from is after to"};
    SendJson(res, api.reader_.Visits(name, range, limit));
  };
  routes["records.csv"] = [&api](const httplib::Request& req,
                                 httplib::Response& res,
                                 const std::string& name) {
    OnlyParams(req, {"from", "to"});
    const TimeRange range = api.Range(req, name);
    std::ostringstream csv;
    if (!api.reader_.Csv(name, range, kMaxCsvRecords, csv))
      throw HttpError{400, "more than " + std::to_string(kMaxCsvRecords) +
                               " records in the range; narrow it"};
    std::string file = name;
    for (char& c : file)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '_';
    res.set_header("Content-Disposition", "attachment; filename=\"" + file +
                                              "-" + std::to_string(range.from) +
                                              "-" + std::to_string(range.to) +
                                              ".csv\"");
    res.set_content(csv.str(), "text/csv");
  };
}

// Every other API path.
void InstallOtherApiRoutes(httplib::Server& server) {
  server.Get(R"(/api/.*)",
             Guarded([](const httplib::Request& req, httplib::Response& res) {
               SendError(res, 404, "no such API: " + req.path);
             }));
}

}  // namespace

void InstallRoutes(httplib::Server& server, Reader& reader,
                   const RouteOptions& options) {
  server.set_pre_routing_handler(
      [&options](const httplib::Request& req, httplib::Response& res) {
        return Screen(req, res, options);
      });
  // In this order: the last route takes every API path left.
  InstallPages(server);
  InstallMetrics(server, reader, options);
  auto api = std::make_shared<Api>(reader, options);
  AddUnitRoutes(*api);
  InstallUnitRoutes(server, api);
  InstallOtherApiRoutes(server);
}

}  // namespace odu::serve
