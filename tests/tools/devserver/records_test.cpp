// Records posted by the game arrive in the store and come back through the API unchanged.
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>

#include <string>
#include <vector>

#include "record_kind.h"
#include "record_store.h"
#include "server_fixture.h"

namespace sk::devserver::test {
namespace {

struct KindCase {
    std::string kind;
    std::string path;
    std::string body;
    std::string event;
};

// Member order is deliberately not alphabetical (deviceOs before deviceBrand, ...):
// the API must hand the members back in the order they were sent.
const std::vector<KindCase>& KindCases() {
    static const std::vector<KindCase> cases = {
        {"login", "/event/kavrol/BrivelloquandemyLoginLog/BrivelloquandemyLoginLogAdd",
         R"({"appPlatform":"Android","area":"Berlin","city":"Berlin","country":"Germany","countryCode":"DE",)"
         R"("deviceOs":"android","deviceBrand":null,"deviceModel":"Pixel_7","deviceNo":"Pixel_7_1_2",)"
         R"("gameVersion":"0.1.0","osVersion":"14","resolution":"1080*1920","loginIp":"","loginTime":"2022-11-10 9:5:0",)"
         R"("loginType":1,"upTime":"2022-11-10 9:5:0","gameLanguage":"en"})",
         ""},
        {"bout", "/event/kavrol/BrivelloquandemyBoutLog/BrivelloquandemyBoutLogAdd",
         R"({"appPlatform":"Android","deviceNo":"d","gameVersion":"0.1.0","chapterName":"12-3","findObject":"1,2",)"
         R"("gameStarttime":"2022-11-10 9:5:0","gameEndtime":"2022-11-10 9:6:0","healthPoint":4,"isFirst":0,)"
         R"("levelNumber":12,"overType":1,"upTime":"2022-11-10 9:6:0","pictureName":"p","resurgenceCount":0,"useAdCount":1})",
         ""},
        {"menu", "/event/kavrol/BrivelloquandemyMenuEvent/BrivelloquandemyMenuEventAdd",
         R"({"appPlatform":"Android","clickTime":"2022-11-10 9:5:0","eventValue":"1-1","menuName":"1-2物品找到",)"
         R"("menuSource":"游戏中","upTime":"2022-11-10 9:5:0"})",
         "1-2物品找到"},
        {"rating", "/event/morvint/ColGameOpinion/Opinionadd",
         R"({"appPlatform":"Android","gameName":"Seekling","ratingStar":3,"opinionContent":"ok","subTime":"2022-11-10 9:5:0"})",
         ""},
        {"feedback", "/event/kavrol/BrivelloquandemyFeedbackInfo/BrivelloquandemyFeedbackInfoAdd",
         R"({"appPlatform":"Android","contactInformation":"","feedbackContent":"hi","feedbackTime":"2022-11-10 9:5:0",)"
         R"("upTime":"2022-11-10 9:5:0"})",
         ""},
        {"log", "/log",
         R"({"EnvFlag":-1,"GameVersion":"0.1.0","DataVersion":"1.0.0","MyUser":{"UserId":"u"},)"
         R"("MyDevice":{"TheType":"Desktop","UniId":"u"},"Remark":"",)"
         R"("MyGameEvent":{"MyEventType":"Heartbeat","ComponentPage":"","ArgDict":{}}})",
         "Heartbeat"},
    };
    return cases;
}

class DevServerRecords : public OnEachBackend<> {};

TEST_P(DevServerRecords, EveryKindIsStoredAndReadBackInArrivalOrder) {
    for (const auto& c : KindCases()) {
        ASSERT_EQ(Post(c.path, c.body), 200) << c.kind;
        EXPECT_EQ(PathOfKind(c.kind), c.path);
    }
    const Json reply = Api("/api/records");
    const Json& records = reply["records"];
    ASSERT_EQ(records.size(), KindCases().size());
    std::int64_t previousId = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& c = KindCases()[i];
        const Json& r = records[i];
        SCOPED_TRACE(c.kind);
        EXPECT_GT(r["id"].get<std::int64_t>(), previousId);
        previousId = r["id"].get<std::int64_t>();
        EXPECT_EQ(r["kind"], c.kind);
        EXPECT_EQ(r["path"], c.path);
        EXPECT_EQ(r["event"], c.event);
        EXPECT_EQ(r["remote"], "127.0.0.1");
        EXPECT_EQ(r["contentType"], "application/json;utf-8");
        EXPECT_EQ(r["isJson"], true);
        EXPECT_EQ(r["body"], c.body);
        // Compact dump of the parsed members equals the sent text only when order and types survived.
        EXPECT_EQ(r["json"].dump(), c.body);
        EXPECT_FALSE(r["receivedAt"].get<std::string>().empty());
    }
    EXPECT_EQ(reply["next"], previousId);
}

TEST_P(DevServerRecords, CursorKindEventAndLimitSelectRecords) {
    for (const auto& c : KindCases()) ASSERT_EQ(Post(c.path, c.body), 200);
    ASSERT_EQ(Post(KindCases()[1].path, KindCases()[1].body), 200);  // a second bout, id 7

    const auto kinds = [](const Json& reply) {
        std::vector<std::string> out;
        for (const auto& r : reply["records"]) out.push_back(r["kind"]);
        return out;
    };
    EXPECT_EQ(kinds(Api("/api/records?after=4")), (std::vector<std::string>{"feedback", "log", "bout"}));
    EXPECT_EQ(kinds(Api("/api/records?kind=bout")), (std::vector<std::string>{"bout", "bout"}));
    EXPECT_EQ(kinds(Api("/api/records?kind=bout&after=2")), (std::vector<std::string>{"bout"}));
    EXPECT_EQ(kinds(Api("/api/records?event=Heartbeat")), (std::vector<std::string>{"log"}));
    EXPECT_TRUE(Api("/api/records?kind=nothing")["records"].empty());

    const Json firstTwo = Api("/api/records?limit=2");
    EXPECT_EQ(kinds(firstTwo), (std::vector<std::string>{"login", "bout"}));
    EXPECT_EQ(firstTwo["next"], 2);
    EXPECT_EQ(Api("/api/records?after=7")["next"], 7);

    const Json one = Api("/api/records/3");
    EXPECT_EQ(one["kind"], "menu");
    EXPECT_EQ(Client().Get("/api/records/99")->status, 404);

    const Json health = Api("/api/health");
    EXPECT_EQ(health["status"], "ok");
    EXPECT_EQ(health["records"], 7);
    EXPECT_EQ(health["lastId"], 7);
}

TEST_P(DevServerRecords, BadApiParametersAreRejected) {
    for (const char* target : {"/api/records?limit=0", "/api/records?limit=1001", "/api/records?limit=abc",
                               "/api/records?after=-1", "/api/records?after=1x", "/api/records?limit="}) {
        auto res = Client().Get(target);
        ASSERT_TRUE(res) << target;
        EXPECT_EQ(res->status, 400) << target;
        EXPECT_TRUE(Json::parse(res->body).contains("error")) << target;
    }
}

TEST_P(DevServerRecords, NonJsonBodiesAreStoredFlaggedAndExact) {
    const std::string text = "not json {";
    const std::string binary = std::string("\xff\xfe\x00{", 4);  // invalid UTF-8 and a NUL
    EXPECT_EQ(Post("/log", text, "text/plain"), 200);
    EXPECT_EQ(Post("/event/morvint/ColGameOpinion/Opinionadd", binary), 200);
    EXPECT_EQ(Post("/log", ""), 200);
    const std::string form(20000, 'a');  // form-encoded and over 8 KiB: still a record
    EXPECT_EQ(Post("/log", form, "application/x-www-form-urlencoded"), 200);

    const Json records = Api("/api/records")["records"];
    ASSERT_EQ(records.size(), 4u);
    for (const auto& r : records) {
        EXPECT_EQ(r["isJson"], false);
        EXPECT_TRUE(r["json"].is_null());
    }
    EXPECT_EQ(records[0]["body"], text);
    EXPECT_EQ(records[0]["contentType"], "text/plain");
    EXPECT_EQ(records[1]["kind"], "rating");
    EXPECT_EQ(records[2]["body"], "");
    EXPECT_EQ(records[3]["body"], form);

    httplib::MultipartFormDataItems parts = {{"f", "v", "", ""}};
    auto multipart = Client().Post("/log", parts);
    ASSERT_TRUE(multipart);
    EXPECT_EQ(multipart->status, 415);
}

TEST_P(DevServerRecords, UnknownPathsAreAnswered404) {
    // Under the event base: kept (a wrong path in the game is worth seeing) but refused.
    EXPECT_EQ(Post("/event/kavrol/BrivelloquandemyLoginLog/Typo", "{}"), 404);
    EXPECT_EQ(Post("/event", "{}"), 404);
    // Elsewhere: not a record at all.
    EXPECT_EQ(Post("/elsewhere", "{}"), 404);
    EXPECT_EQ(Post("/log/extra", "{}"), 404);

    const Json records = Api("/api/records")["records"];
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["kind"], "unknown");
    EXPECT_EQ(records[0]["path"], "/event/kavrol/BrivelloquandemyLoginLog/Typo");
    EXPECT_EQ(records[1]["path"], "/event");
}

// Paths, headers and event names are texts that PostgreSQL keeps only as clean UTF-8; bytes
// that are not (or a NUL) must not cost the record, on either backend.
TEST_P(DevServerRecords, BytesThatAreNotTextInPathHeaderOrEventAreStoredToo) {
    EXPECT_EQ(Post("/event/bad%FF%00path", "{}", "text/plain; charset=\xff"), 404);
    EXPECT_EQ(Post("/event/kavrol/BrivelloquandemyMenuEvent/BrivelloquandemyMenuEventAdd",
                   R"({"menuName":"a\u0000b\u00ff"})"),
              200);
    const Json records = Api("/api/records")["records"];
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["kind"], "unknown");
    EXPECT_EQ(records[0]["path"].get<std::string>().rfind("/event/bad", 0), 0u) << records[0]["path"];
    EXPECT_EQ(records[1]["kind"], "menu");
    EXPECT_EQ(records[1]["body"], R"({"menuName":"a\u0000b\u00ff"})");
    const std::string event = records[1]["event"];
    EXPECT_EQ(event.substr(0, 1), "a");
    EXPECT_EQ(event.substr(event.size() - 3), "b\u00ff") << "the readable part survives";
}

struct LimitCase {
    std::size_t bytes;
    bool chunked;
    int status;
};

TEST_P(DevServerRecords, BodiesOverTheLimitAreRefusedAndNotStored) {
    constexpr std::size_t kLimit = 1024 * 1024;
    ASSERT_EQ(server->Settings().maxBodyBytes, kLimit);
    const std::vector<LimitCase> cases = {
        {kLimit, false, 200},
        {kLimit + 1, false, 413},
        {kLimit, true, 200},
        {kLimit + 1, true, 413},
    };
    int stored = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) + (c.chunked ? " chunked" : ""));
        const std::string body(c.bytes, 'x');
        httplib::Client client = Client();
        httplib::Result res =
            c.chunked ? client.Post(
                "/log",
                [&body](size_t offset, httplib::DataSink& sink) {
                    const size_t n = std::min<size_t>(64 * 1024, body.size() - offset);
                    sink.write(body.data() + offset, n);
                    if (offset + n == body.size()) sink.done();
                    return true;
                },
                "application/json")
                      : client.Post("/log", body, "application/json");
        ASSERT_TRUE(res) << httplib::to_string(res.error());
        EXPECT_EQ(res->status, c.status);
        if (c.status == 200) ++stored;
        EXPECT_EQ(Api("/api/health")["records"], stored);
    }
    const Json records = Api("/api/records")["records"];
    ASSERT_EQ(records.size(), 2u);
    // Listed cut, whole at its own address.
    EXPECT_EQ(records[0]["body"].get<std::string>().size(), static_cast<size_t>(kListedBodyBytes));
    EXPECT_EQ(records[0]["bodyBytes"], kLimit);
    EXPECT_EQ(Api(records[0]["href"].get<std::string>())["body"].get<std::string>().size(), kLimit);
}

TEST_P(DevServerRecords, RecordsSurviveARestart) {
    ASSERT_EQ(Post("/log", R"({"a":1})"), 200);
    StopServer();
    StartServer();
    ASSERT_EQ(Post("/log", R"({"a":2})"), 200);
    const Json records = Api("/api/records")["records"];
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["body"], R"({"a":1})");
    EXPECT_EQ(records[1]["id"], 2);

    if (StoreBackend() == Backend::Sqlite) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(DbFile().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    } else {
        // The same table, readable with plain SQL: the body's bytes as sent, the version column filled.
        PGconn* conn = PQconnectdb(DbLocation().c_str());
        ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
        PGresult* r = PQexec(conn, "SELECT convert_from(body, 'UTF8'), kind, game_version IS NULL FROM records ORDER BY id");
        ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQresultErrorMessage(r);
        ASSERT_EQ(PQntuples(r), 2);
        EXPECT_STREQ(PQgetvalue(r, 1, 0), R"({"a":2})");
        EXPECT_STREQ(PQgetvalue(r, 1, 1), "log");
        EXPECT_STREQ(PQgetvalue(r, 1, 2), "t");
        PQclear(r);
        PQfinish(conn);
    }
}

using DevServerSqliteFile = ServerTest;

TEST_F(DevServerSqliteFile, ABadDatabaseFileIsAClearErrorAndLeftAlone) {
    StopServer();
    const auto bad = dir.path / "not-a-db.sqlite3";
    const std::string garbage = "this is not an SQLite file, and it is long enough to be looked at......";
    WriteFile(bad, garbage);
    Options options = BaseOptions();
    options.db = bad.string();
    try {
        DevServer broken(options);
        ADD_FAILURE() << "opened a file that is not a database";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(bad.string()), std::string::npos) << e.what();
    }
    std::ifstream in(bad, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
}

INSTANTIATE_TEST_SUITE_P(Backends, DevServerRecords, ::testing::ValuesIn(kBackends), BackendTestName);

}  // namespace
}  // namespace sk::devserver::test

namespace sk::devserver::test {
namespace {

TEST(DevServerDatabaseAddress, PasswordsAreMaskedInEveryForm) {
    const struct {
        std::string location, shown;
    } cases[] = {
        {"postgresql://studio:s3cret@db.example:5432/records", "postgresql://studio:***@db.example:5432/records"},
        {"postgres://studio:p%40ss@10.0.0.2/records", "postgres://studio:***@10.0.0.2/records"},
        {"postgresql://studio@db.example/records?password=s3cret&sslmode=require",
         "postgresql://studio@db.example/records?password=***&sslmode=require"},
        {"postgresql://db.example:5432/records", "postgresql://db.example:5432/records"},
        {"records.sqlite3", "records.sqlite3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MaskedLocation(c.location), c.shown) << c.location;
    }
    EXPECT_TRUE(IsPostgresLocation("postgres://h/d"));
    EXPECT_TRUE(IsPostgresLocation("postgresql://h/d"));
    EXPECT_FALSE(IsPostgresLocation("postgresql.sqlite3"));
    // The decoded password, wherever a message repeats it.
    EXPECT_EQ(MaskSecret("failed for p@ss here", "postgres://studio:p%40ss@10.0.0.2/records"), "failed for *** here");
}

// A database that cannot be reached, or refuses the password, is a clear error at start (and a
// non-zero exit of the program) that never shows the password.
TEST(DevServerDatabaseAddress, AnUnreachableDatabaseStopsTheStartWithoutShowingThePassword) {
    ScratchPostgres& cluster = SharedPostgres();
    ASSERT_TRUE(cluster.Ok()) << "the PostgreSQL test cluster did not start: " << cluster.Error();
    const std::string wrongPassword = "not-the-password-4711";
    const std::string refused = "postgresql://seekling:" + wrongPassword + "@127.0.0.1:" +
                                std::to_string(cluster.Port()) + "/postgres";
    const std::string nobodyListens = "postgresql://seekling:" + wrongPassword + "@127.0.0.1:1/records";
    TempDir dir;
    std::filesystem::create_directories(dir.path / "content");
    for (const std::string& location : {refused, nobodyListens}) {
        SCOPED_TRACE(MaskedLocation(location));
        Options options;
        options.port = 0;
        options.db = location;
        options.contentDir = dir.path / "content";
        options.quiet = true;
        try {
            DevServer server(options);
            ADD_FAILURE() << "started without its database";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("cannot reach the database postgresql://seekling:***@127.0.0.1"), std::string::npos)
                << message;
            EXPECT_EQ(message.find(wrongPassword), std::string::npos) << message;
        }
        const std::string err = (dir.path / "err").string();
        const std::string command = std::string(SK_BINARY_DIR) + "/tools/devserver/seekling-devserver --port 0 --db '" +
                                    location + "' --content " + options.contentDir.string() + " > " + err + " 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        std::ifstream in(err);
        const std::string said((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(said.find("cannot reach the database"), std::string::npos) << said;
        EXPECT_EQ(said.find(wrongPassword), std::string::npos) << said;
    }
}

}  // namespace
}  // namespace sk::devserver::test
