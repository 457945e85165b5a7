// The calibration check below its window: station settings, the gate over settling sequences, the
// decision rule, the records of checks and batch runs on SQLite and PostgreSQL (as their owner and
// as a station's role) and their migration, their URLs, the certificate.
#include "check/certificate.h"
#include "check/databaseurl.h"
#include "support/programs.h"
#include "support/table.h"
#include "support/testdatabase.h"
#include "support/trendsamples.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTranslator>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <thread>

namespace {

const QString Serial = QStringLiteral("261206033415");
const Transmitter Alone {Serial, 1, -40, 125}; // alone on its line, at address 1

// Readings once every `every` seconds from 0 to `seconds`: an exponential approach from
// 23 + stepT (45 + stepH) to 23 (45) with time constant tau, a ramp per minute, and noise that
// alternates in sign. The gate over a window, evaluated at now (default: the last reading), for
// the readings since a time.
struct Sequence
{
    double seconds = 300, every = 1;
    double stepT = 0, stepH = 0, tau = 1;
    double rampT = 0, rampH = 0;
    double noiseT = 0.01, noiseH = 0.05;
    double now = -1, since = -1e6, window = 120;

    Sequence &lasting(double s, double e = 1) { return seconds = s, every = e, *this; }
    Sequence &step(double t, double h, double tc) { return stepT = t, stepH = h, tau = tc, *this; }
    Sequence &ramp(double t, double h) { return rampT = t, rampH = h, *this; }
    Sequence &noise(double t, double h) { return noiseT = t, noiseH = h, *this; }
    Sequence &at(double s) { return now = s, *this; }
    Sequence &after(double s) { return since = s, *this; }
    Sequence &over(double s) { return window = s, *this; }
};

qint64 ms(double seconds)
{
    return qint64(std::llround(seconds * 1000));
}

// The gate as "fsq fsq": filled, steady and quiet for temperature, then humidity; '-' for not.
QString describe(const GateState &state)
{
    QStringList parts;
    for (const QuantityGate &q : state.quantities)
        parts << QString(q.filled ? 'f' : '-') + (q.steady ? 's' : '-') + (q.quiet ? 'q' : '-');
    return parts.join(' ');
}

// Three readings of the transmitter now.
void feed(TrendSession &session)
{
    for (int i = 0; i < 3; ++i) {
        TrendReading r = reading(QDateTime::currentMSecsSinceEpoch(), {23.45f, 45.67f, No}, Serial);
        r.steadyMs = QDeadlineTimer::current().deadline();
        session.add(r);
    }
}

// A point of the transmitter's means (over 120 readings, std dev 0.012 and 0.08) against a
// reference the machine read, giving dew point.
CheckPoint readPoint(const StationSettings &s, const std::array<double, 2> &means,
                     const std::array<double, 2> &references, const QString &reason = QString())
{
    GateState gate;
    for (size_t q = 0; q < means.size(); ++q)
        gate.quantities[q].statistics = {120, 0, 0, 0, means[q], q ? 0.08 : 0.012, -0.01};
    Decision::ReferenceValues reference;
    reference.value = references;
    reference.standardDeviation = {0.01, 0.05};
    reference.samples = {118, 117};
    reference.airTemperature = references[0];
    reference.dewPoint = references[0] - 12;
    return Decision::point(gate, reference, s, Readings::Scale::Hundredths, reason);
}

// A check against a reference the machine reads, giving dew point; by the non-binary rule its
// quantities give each verdict once.
Check sampleCheck(const QString &station, const QDateTime &startedAt,
                  DecisionRule rule = DecisionRule::NonBinary)
{
    Check check;
    check.kind = Check::Kind::AsLeft;
    check.transmitter = {Serial, 7, -40, 125};
    // Operator, station, reference, its certificate and due date, tolerances, limits, records.
    StationSettings &s = check.settings;
    s.operatorName = "Li Wei";
    s.station = station;
    s.referenceInstrument = "Chilled-mirror hygrometer CM-2";
    s.referenceCertificate = "CAL-2026-0142";
    s.referenceDue = QDate(2027, 3, 31);
    s.tolerance = {0.25, 1.5};
    s.limits = {90000, {0.04, 0.2}, {0.03, 0.25}};
    s.referenceMap = {{"/dev/ttyUSB1", 19200, 3}, {4, 0}, {}, {4, 2}};
    s.referenceUncertainty = {0.1, 1.0};
    s.uniformity = {0.05, 0.3};
    s.rule = rule;
    check.startedAt = startedAt;
    check.points << readPoint(s, {23.451, 47.1}, {23.40, 45.8})
                 << readPoint(s, {23.451, 47.1}, {23.15, 44.0}, "chamber door opened");
    check.points[1].quantities[1].driftPerMinute = TrendStatistics::None;
    return check;
}

// Everything a check holds, for comparing a check with what the records give back.
QString describe(const Check &c)
{
    QString text;
    {
        QDebug out(&text); // writes its text when it goes
        out << int(c.kind) << c.transmitter.serialNumber << c.transmitter.address
            << c.transmitter.rangeMin << c.transmitter.rangeMax << c.settings.limits.windowMs
            << c.startedAt.toMSecsSinceEpoch() << c.finishedAt.toMSecsSinceEpoch() << int(c.result);
        for (const QString &key : StationSettings::keys())
            out << c.settings.text(key);
        for (const CheckPoint &p : c.points) {
            out << p.takenAt.toMSecsSinceEpoch() << p.earlyReason << int(p.outcome)
                << p.profilePoint << p.referenceAirTemperature << p.referenceDewPoint;
            for (const QuantityPoint &q : p.quantities) {
                out << q.reference << q.referenceStandardDeviation << q.referenceSamples << q.mean
                    << q.standardDeviation << q.driftPerMinute << q.error << q.samples
                    << q.budget.combined << q.budget.coverage << q.budget.expanded
                    << Verdicts::name(q.verdict);
                for (const double u : q.budget.standard)
                    out << u;
            }
        }
    }
    return text;
}

// A run of three transmitters at its first profile point: the first transmitter's point taken,
// the second's not stable, the third's without an answer.
RunRecord sampleRun(const QDateTime &startedAt)
{
    RunRecord run;
    run.station = "Rack 1";
    run.operatorName = "Li Wei";
    run.profile = "\xef\xbb\xbftemperature;humidity;soak;max_wait\r\n23,5;45;600;3600\r\n";
    const Check check = sampleCheck(run.station, startedAt);
    run.settings = check.settings;
    run.settings.chamber.line.port = "tcp://chamber.example:502";
    run.addresses = {1, 2, 17};
    run.startedAt = startedAt;
    for (const quint16 address : run.addresses) {
        Check of = check;
        of.transmitter.address = address;
        of.points.removeLast();
        of.points[0].profilePoint = 0;
        of.points[0].outcome = CheckPoint::Outcome(run.checks.size());
        run.checks << of;
    }
    return run;
}

QString describe(const RunRecord &run)
{
    QString text;
    {
        QDebug out(&text);
        out << run.station << run.operatorName << int(run.kind) << run.profile << run.addresses
            << run.startedAt.toMSecsSinceEpoch() << run.finishedAt.toMSecsSinceEpoch()
            << int(run.state) << run.pointReached;
        for (const QString &key : StationSettings::keys())
            out << run.settings.text(key);
    }
    for (const Check &check : run.checks)
        text += describe(check);
    return text;
}

// What of a check the records hold, as "checks,points,result", from the check itself and from the
// database: the two must agree.
QString held(const Check &c)
{
    const auto points = std::count_if(c.points.cbegin(), c.points.cend(),
                                      [](const CheckPoint &point) { return point.stored(); });
    return QString("%1,%2,%3")
        .arg(int(c.stored()))
        .arg(points)
        .arg(c.stored() ? CheckText::result(c.storedResult) : QString());
}
const QString Held =
    "SELECT (SELECT COUNT(*) FROM checks), (SELECT COUNT(*) FROM points), MAX(result) FROM checks";

// The same of the records of runs: "runs,checks,points,state".
const QString RunHeld = "SELECT (SELECT COUNT(*) FROM runs), (SELECT COUNT(*) FROM checks), "
                        "(SELECT COUNT(*) FROM points), MIN(state) FROM runs";

QString describe(const DatabaseUrl &url)
{
    QStringList parameters;
    for (const auto &[key, value] : url.parameters)
        parameters << key + '=' + value;
    return QStringList {url.user,     url.password,        url.host, QString::number(url.port),
                        url.database, parameters.join(',')}
        .join('|');
}

// The sample check by rule after a point where the mean's rounding decides, and with a point of a
// batch that was not stable: a long one, for a certificate of two pages.
Check longCheck(DecisionRule rule)
{
    Check check =
        sampleCheck("  Bench 2 ", QDateTime(QDate(2026, 12, 8), QTime(8, 5, 7), Qt::UTC), rule);
    check.id = 123;
    check.points.prepend(readPoint(check.settings, {-39.6795, 75.2}, {-39.98, 75.0}));
    CheckPoint unstable = check.points[1], silent;
    unstable.outcome = CheckPoint::Outcome::NotStable;
    unstable.profilePoint = 4;
    unstable.quantities[1].budget = {}; // no U, and no ratio to it
    silent.outcome = CheckPoint::Outcome::NoAnswer;
    silent.profilePoint = 5;
    check.points << unstable << silent;
    check.result = check.decision();
    return check;
}

} // namespace

Q_DECLARE_METATYPE(Sequence)
Q_DECLARE_METATYPE(CheckEngine::AfterPoint)

class TestCheck : public QObject
{
    Q_OBJECT

    QTemporaryDir home;

private slots:
    void initTestCase()
    {
        // The user's settings and data folders of this run alone.
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
        qputenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit());
        qunsetenv("TR451_DATABASE");
    }

    // The defaults of a station that saved nothing, and every field kept between runs.
    void settings()
    {
        const StationSettings defaults = StationSettings::load();
        QCOMPARE(defaults.tolerance, (std::array {0.3, 2.0}));
        QCOMPARE(defaults.limits.windowMs, 120000);
        QCOMPARE(defaults.limits.maxDrift, (std::array {0.05, 0.3}));
        QCOMPARE(defaults.limits.maxStandardDeviation, (std::array {0.05, 0.3}));
        StationSettings changed = sampleCheck("Bench 2", {}).settings;
        changed.database = "postgresql://station@records.example/line";
        changed.uniformity[0] = 0.0512345678; // more digits than a number's text has by default
        changed.save();
        QVERIFY(StationSettings::load() == changed && !(defaults == changed));
    }

    void gate_data()
    {
        const Table<Sequence, QString> row("sequence", "expected");
        row("steady room", Sequence(), "fsq fsq");
        row("a step, still settling", Sequence().step(5, 20, 60).lasting(150), "f-- f--");
        row("the same step, settled", Sequence().step(5, 20, 60).lasting(900), "fsq fsq");
        row("temperature too noisy", Sequence().noise(0.06, 0.05), "fs- fsq");
        row("noise within the limits", Sequence().noise(0.04, 0.25), "fsq fsq");
        row("humidity drifting", Sequence().ramp(0, 0.4), "fsq f-q");
        row("temperature falling", Sequence().ramp(-0.06, 0), "f-q fsq");
        row("window half filled", Sequence().lasting(60), "-sq -sq");
        row("readings stopped 7 s ago", Sequence().at(307), "-sq -sq");
        row("readings stopped 5 s ago", Sequence().at(305), "fsq fsq");
        row("another transmitter for a minute", Sequence().after(240), "-sq -sq");
        const Sequence quiet = Sequence().noise(0, 0).over(10);
        row("five readings fill a short window", Sequence(quiet).lasting(10, 2.5), "fsq fsq");
        row("four do not", Sequence(quiet).lasting(9, 3), "-sq -sq");
    }

    void gate()
    {
        QFETCH(Sequence, sequence);
        QFETCH(QString, expected);
        const Sequence &s = sequence;
        SampleStore store;
        int i = 0;
        for (double t = 0; t <= s.seconds + 1e-9; t += s.every, ++i) {
            const double sign = i % 2 ? -1 : 1;
            const double settling = std::exp(-t / s.tau);
            store.add(ms(t), ms(t),
                      {float(23 + s.stepT * settling + s.rampT * t / 60 + sign * s.noiseT),
                       float(45 + s.stepH * settling + s.rampH * t / 60 + sign * s.noiseH), No});
        }
        GateLimits limits;
        limits.windowMs = ms(s.window);
        const GateState state =
            StabilityGate::evaluate(store, ms(s.now < 0 ? s.seconds : s.now), ms(s.since), limits);
        QCOMPARE(describe(state), expected);
        QCOMPARE(state.met(), expected == "fsq fsq");
    }

    void decision_data()
    {
        const Table<double, double, double, double, bool> row("mean", "reference", "tolerance",
                                                              "error", "passed");
        row("inside", 23.45, 23.40, 0.3, 0.05, true);
        row("at the tolerance above", 23.75, 23.45, 0.3, 0.3, true);
        row("a thousandth above", 23.751, 23.45, 0.3, 0.301, false);
        row("to thousandths", 45.0004, 45.0, 0.0, 0.0, true);
        row("no readings", No, 23.45, 0.3, No, false);
        // The printed mean minus the printed reference, where rounding their difference would
        // say otherwise: 0.3005 prints as 0.300, -39.6795 as -39.679.
        row("printed half below", 0.3005, 0.0, 0.3, 0.3, true);
        row("printed half above", -39.6795, -39.98, 0.3, 0.301, false);
    }

    void decision()
    {
        QFETCH(double, mean);
        QFETCH(double, reference);
        QFETCH(double, tolerance);
        QFETCH(double, error);
        const QuantityPoint judged =
            Decision::judge({12, mean, mean, mean, mean, 0.02, 0.01}, reference, tolerance, {},
                            DecisionRule::Simple);
        QCOMPARE(Certificate::number(judged.error, 3), Certificate::number(error, 3));
        QTEST(judged.passed(), "passed");
        QVERIFY(judged.reference == reference && judged.samples == 12
                && judged.standardDeviation == 0.02 && judged.driftPerMinute == 0.01);
    }

    void number_data()
    {
        const Table<double, int, QString> row("value", "decimals", "printed");
        row("rounded", 23.456, 2, "23.46");
        row("negative", -0.006, 2, "-0.01");
        row("negative, rounded to nothing", -0.004, 2, "0.00");
        row("none", No, 3, "---");
    }

    void number()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QTEST(Certificate::number(value, decimals), "printed");
    }

    // A check is as good as the worst quantity of any point; without points, or with a point
    // not taken, it fails.
    void overall()
    {
        Check check;
        QCOMPARE(check.decision(), Check::Result::Fail);
        CheckPoint good;
        good.quantities[0].verdict = good.quantities[1].verdict = Verdict::Pass;
        check.points = {good, good};
        QCOMPARE(check.decision(), Check::Result::Pass);
        check.points[1].quantities[1].verdict = Verdict::ConditionalPass;
        QCOMPARE(check.decision(), Check::Result::ConditionalPass);
        check.points[0].quantities[0].verdict = Verdict::ConditionalFail;
        QCOMPARE(check.decision(), Check::Result::ConditionalFail);
        check.points[0].outcome = CheckPoint::Outcome::NotStable;
        QCOMPARE(check.decision(), Check::Result::Fail);
    }

    void records_data() { backends(); }
    // Checks and points as another station reads them back: every field, newest first, only the
    // serial number asked for; the schema made once.
    void records()
    {
        TR451_TEST_DATABASE(db);
        RecordStore station(db.url());
        const QDateTime nine(QDate(2026, 12, 7), QTime(9, 0, 0, 125));
        Check first = sampleCheck("Bench 1", nine);
        first.result = first.decision();
        first.finishedAt = nine.addSecs(600);
        QVERIFY2(station.store(first), qPrintable(station.errorString()));
        Check second = sampleCheck("Bench 2", nine.addSecs(3600));
        second.transmitter.serialNumber = "261206033416";
        Check third = sampleCheck("Bench 2", nine.addSecs(7200), DecisionRule::Simple);
        third.points.clear();
        third.settings.referenceMap = {}; // typed
        QVERIFY(station.store(second) && station.store(third));

        RecordStore other(db.url());
        QList<Check> history;
        QVERIFY(other.history(Serial, &history));
        QCOMPARE(history.size(), 2);
        QVERIFY(history[0].settings.station == "Bench 2" && history[0].storedPointCount == 0);
        QVERIFY(history[1].result == Check::Result::Fail && history[1].storedPointCount == 2);
        for (const auto &[listed, written] :
             {std::pair {&history[0], &third}, {&history[1], &first}})
            QVERIFY(other.load(*listed) && describe(*listed) == describe(*written));
        QCOMPARE(held(first), "1,2,fail");
        // A typed reference has no line; readers of version 1 see a pass where there is one.
        QCOMPARE(db.firstRow("SELECT COUNT(*), COUNT(reference_baud) FROM checks"), "3,2");
        QCOMPARE(db.firstRow("SELECT SUM(temperature_passed), SUM(humidity_passed) FROM points"),
                 "2,0");
    }

    void runs_data()
    {
        backends();
        QTest::newRow("PostgreSQL, a station's role") << "postgresql";
    }

    // A run stored as it goes and read back whole: each transmitter's point with its run's progress
    // in one transaction, which a refused point leaves out whole; the runs still running, newest
    // first.
    void runs()
    {
        TR451_TEST_DATABASE(db);
        QVERIFY(RecordStore(db.url()).open()); // the owner makes the schema
        RecordStore records(QTest::currentDataTag() == QString("PostgreSQL, a station's role")
                                ? db.stationUrl()
                                : db.url());
        const QDateTime nine(QDate(2026, 12, 7), QTime(9, 0));
        RunRecord run = sampleRun(nine);
        QVERIFY2(records.store(run), qPrintable(records.errorString()));
        // Its checks are the run's to close, not the history's.
        QList<Check> listed;
        QVERIFY(records.history(run.checks[0].transmitter.serialNumber, &listed)
                && listed[0].runId == run.id);
        QVERIFY(!EngineFixture(db.url()).engine.resume(run.checks[0].id));
        for (Check &check : run.checks) {
            check.points << check.points[0];
            check.points.last().id = 0;
            check.points.last().profilePoint = 1;
            check.result = check.decision();
        }
        run.state = RunRecord::State::Finished;
        run.finishedAt = nine.addSecs(7200);
        run.pointReached = 2;
        db.refuse("INSERT", "points");
        QVERIFY(!records.store(run));
        QVERIFY2(records.errorString().startsWith("The run is stored as it was before this. "),
                 qPrintable(records.errorString()));
        const Check &last = run.checks.last();
        QVERIFY(!last.points.last().stored() && last.storedResult == Check::Result::Open
                && std::get<RunRecord::State>(run.storedProgress) == RunRecord::State::Running);
        QCOMPARE(db.firstRow(RunHeld), "1,3,3,running");
        db.allow();
        for (int again = 0; again < 2; ++again) { // the second time with nothing to add
            QVERIFY(records.store(run));
            QCOMPARE(db.firstRow(RunHeld), "1,3,6,finished");
        }

        RunRecord later = sampleRun(nine.addSecs(3600)), latest = sampleRun(nine.addSecs(5400));
        later.checks.clear(), latest.checks.clear();
        RunRecord aborted = later;
        aborted.state = RunRecord::State::Aborted;
        QVERIFY(records.store(latest) && records.store(later) && records.store(aborted));
        QList<RunRecord> running;
        QVERIFY(records.unfinishedRuns(&running) && running.size() == 2);
        // The records' names, and no database (nor its password) with the settings.
        QCOMPARE(db.firstRow("SELECT (SELECT COUNT(*) FROM points WHERE outcome IN ('taken', 'not "
                             "stable', 'no answer')), (SELECT COUNT(*) FROM runs WHERE state IN "
                             "('running', 'finished', 'aborted') AND settings NOT LIKE "
                             "'%database%')"),
                 "6,4");
        QCOMPARE(describe(running[0]) + describe(running[1]), describe(latest) + describe(later));
        RunRecord loaded;
        loaded.id = run.id;
        QVERIFY(records.loadRun(loaded));
        QCOMPARE(describe(loaded), describe(run));
    }

    void migration_data() { backends(); }
    // Records of the first version, as it made them, become the current version in place: the old
    // check reads back with the verdicts its passed columns give, and the new columns and table
    // take new records. A station's role may not do it; a later version's records are refused.
    void migration()
    {
        TR451_TEST_DATABASE(db);
        const QString id =
            backend == "sqlite" ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "BIGSERIAL PRIMARY KEY";
        QString points = "check_id BIGINT NOT NULL REFERENCES checks (id), taken_at TEXT NOT "
                         "NULL, early_reason TEXT";
        for (const QString quantity : {"temperature", "humidity"})
            points += QString(", %1_reference R, %1_mean R, %1_deviation R, %1_drift R, %1_error "
                              "R, %1_samples INTEGER, %1_passed INTEGER")
                          .arg(quantity);
        for (const QString &statement : QStringList {
                 "CREATE TABLE schema_version (version INTEGER NOT NULL)",
                 "INSERT INTO schema_version (version) VALUES (1)",
                 "CREATE TABLE checks (id I, serial_number TEXT NOT NULL, address INTEGER, "
                 "range_min R, range_max R, kind TEXT NOT NULL, station TEXT, operator_name TEXT, "
                 "reference_instrument TEXT, reference_certificate TEXT, reference_due TEXT, "
                 "tolerance_temperature R, tolerance_humidity R, window_ms BIGINT, "
                 "drift_limit_temperature R, drift_limit_humidity R, deviation_limit_temperature "
                 "R, deviation_limit_humidity R, started_at TEXT NOT NULL, finished_at TEXT, "
                 "result TEXT NOT NULL)",
                 "CREATE TABLE points (id I, " + points + ")",
                 "INSERT INTO checks (serial_number, kind, started_at, result) VALUES ('" + Serial
                     + "', 'as-found', '2026-12-07T09:00:00.000Z', 'fail')",
                 "INSERT INTO points (check_id, taken_at, temperature_passed, "
                 "humidity_passed) VALUES (1, '2026-12-07T09:05:00.000Z', 1, 0)"})
            QVERIFY2(db.exec(QString(statement)
                                 .replace(QRegularExpression(" R\\b"), " DOUBLE PRECISION")
                                 .replace(" I,", " " + id + ','))
                         .isActive(),
                     qPrintable(statement));
        if (backend == "postgresql") {
            RecordStore role(db.stationUrl());
            QVERIFY(!role.open() && role.errorString().contains("may not create or update"));
        }
        RecordStore records(db.url());
        Check old;
        old.id = 1;
        QVERIFY2(records.load(old) && old.points.size() == 1, qPrintable(records.errorString()));
        const CheckPoint &point = old.points[0];
        QCOMPARE(QString("%1 %2 %3 %4 %5")
                     .arg(Verdicts::name(point.quantities[0].verdict),
                          Verdicts::name(point.quantities[1].verdict),
                          RunText::outcome(point.outcome), DecisionRules::name(old.settings.rule))
                     .arg(point.profilePoint),
                 "pass fail taken simple -1");
        Check now = sampleCheck("Bench 1", QDateTime::currentDateTime());
        QList<RunRecord> none;
        QVERIFY(records.store(now) && records.unfinishedRuns(&none) && none.isEmpty());
        QCOMPARE(db.firstRow("SELECT MAX(version), COUNT(*) FROM schema_version"), "2,2");
        // Records a later version made are not this one's to write.
        QVERIFY(db.exec("INSERT INTO schema_version (version) VALUES (3)").isActive());
        RecordStore newer(db.url());
        QVERIFY(!newer.open() && newer.errorString().contains("made by a newer version"));
    }

    void oneUnit_data()
    {
        // The points stored before the refusal; what is refused ("INSERT points"); the records
        // as held() gives them while refused, and once allowed again.
        const Table<QString, int, CheckEngine::AfterPoint, QString, QString, QString, QString>
            table("backend", "before", "after", "refused", "held", "message", "stored");
        const auto row = [&table](const QString &name, auto... values) {
            for (const QString backend : {"sqlite", "postgresql"})
                table(backend + ", " + name, backend, values...);
        };
        const auto open = CheckEngine::AfterPoint::KeepOpen;
        const auto finish = CheckEngine::AfterPoint::Finish;
        const char *nothing = "Nothing of the check was stored. ";
        const char *one = "The check is stored with its first 1 point(s), not what followed. ";
        row("its first point", 0, open, "INSERT points", "0,0,", nothing, "1,1,open");
        row("a point with its result", 0, finish, "INSERT checks", "0,0,", nothing, "1,1,pass");
        row("a later point", 1, open, "INSERT points", "1,1,open", one, "1,2,open");
        row("a later point with its result", 1, finish, "UPDATE checks", "1,1,open", one,
            "1,2,pass");
    }

    // What belongs together is stored together: a refusal leaves the records and the check as they
    // were, says what the records hold, is told once, and keeps a new check from beginning; storing
    // again gets it all in.
    void oneUnit()
    {
        TR451_TEST_DATABASE(db);
        QFETCH(int, before);
        QFETCH(CheckEngine::AfterPoint, after);
        QFETCH(QString, refused);
        EngineFixture fixture(db.url());
        CheckEngine &engine = fixture.engine;
        QSignalSpy told(&engine, &CheckEngine::storeFailed);
        feed(fixture.session);
        QVERIFY(engine.records().open()); // the tables to refuse
        const auto take = [&](CheckEngine::AfterPoint then) {
            return engine.takePoint(Check::Kind::AsFound, Alone, {23.4, 45.0}, "!", then);
        };
        QVERIFY(before == 0 || (take(CheckEngine::AfterPoint::KeepOpen) && engine.allStored()));
        db.refuse(refused.section(' ', 0, 0), refused.section(' ', 1));
        QVERIFY(take(after) && !engine.storeAgain());
        QTEST(held(engine.check()), "held");
        QTEST(db.firstRow(Held), "held");
        QFETCH(QString, message);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0][0].toString().startsWith(message), qPrintable(told[0][0].toString()));
        QVERIFY(!engine.canTakePoint(Alone, "a new check") || engine.isOpen());
        db.allow();
        QVERIFY(engine.storeAgain() && engine.allStored());
        QTEST(db.firstRow(Held), "stored");
        QCOMPARE(told.size(), 1);
    }

    void concurrentWriters_data() { backends(); }
    // Two stations on one new database at once: the schema is made once and no point is lost.
    void concurrentWriters()
    {
        TR451_TEST_DATABASE(db);
        constexpr int Points = 40;
        std::atomic<int> failures {0};
        const auto station = [&](const QString &name) {
            RecordStore store(db.url());
            Check check = sampleCheck(name, QDateTime::currentDateTime());
            const QList<CheckPoint> taken = check.points;
            check.points.clear();
            for (int i = 0; i < Points; ++i) {
                check.points << taken[i % 2];
                failures += !store.store(check);
            }
        };
        std::thread one(station, QStringLiteral("Bench 1")),
            two(station, QStringLiteral("Bench 2"));
        one.join(), two.join();
        QCOMPARE(failures.load(), 0);
        QCOMPARE(db.firstRow("SELECT COUNT(*), COUNT(DISTINCT check_id) FROM points"),
                 QString::number(2 * Points) + ",2");
    }

    void url_data()
    {
        // parts: user|password|host|port|database|parameters, or a part of why not
        const Table<QString, QString, QString> row("text", "parts", "shown");
        row("user and password", "postgresql://station:s3cret@db.example:5432/calibration",
            "station|s3cret|db.example|5432|calibration|",
            "postgresql://station@db.example:5432/calibration");
        row("user alone, short scheme", "postgres://station@db.example/calibration",
            "station||db.example|-1|calibration|", "postgresql://station@db.example/calibration");
        row("escaped @ / ? in the password", "postgresql://station:s3cret%40a%2Fb%3F@db/cal",
            "station|s3cret@a/b?|db|-1|cal|", "postgresql://station@db/cal");
        row("socket in the query", "postgresql:///calibration?host=/var/run/postgresql",
            "||/var/run/postgresql|-1|calibration|",
            "postgresql:///calibration?host=/var/run/postgresql");
        row("socket as an escaped host", "postgresql://%2Ftmp%2Fpg/cal", "||/tmp/pg|-1|cal|",
            "postgresql:///cal?host=/tmp/pg");
        row("password and parameters in the query",
            "postgresql://db/cal?user=station&password=s3cret&sslmode=require&port=6543",
            "station|s3cret|db|6543|cal|sslmode=require",
            "postgresql://station@db:6543/cal?sslmode=require");
        row("IPv6 host", "postgresql://station@[2001:db8::1]:5433/cal",
            "station||2001:db8::1|5433|cal|", "postgresql://station@[2001:db8::1]:5433/cal");
        row("no database", "postgresql://db.example", "||db.example|-1||",
            "postgresql://db.example");
        row("a name to escape", "postgresql://db/cal?application_name=bench%202",
            "||db|-1|cal|application_name=bench 2",
            "postgresql://db/cal?application_name=bench%202");
        const char *invalid = "postgresql://\u2026";
        row("unescaped @ in the password", "postgresql://station:s3c@ret@db/cal",
            "more than one '@'", invalid);
        row("unescaped / in the password", "postgresql://station:s3c/ret@db/cal",
            "the port is not a number", invalid);
        row("port out of range", "postgresql://db:65536/cal", "the port is not a number", invalid);
        row("IPv6 without its bracket", "postgresql://[::1/cal", "IPv6", invalid);
        row("a lone %", "postgresql://station:s3cret%@db/cal", "'%'", invalid);
        row("a query without =", "postgresql://db/cal?s3cret", "name=value", invalid);
        row("a ';' the driver cannot pass", "postgresql://db/cal?options=-c%20a=b;s3cret", "';'",
            invalid);
        row("not a URL: an SQLite file", "postgresql:/records.sqlite", "postgresql://",
            "postgresql:/records.sqlite");
    }

    // URLs read as libpq reads them, and never shown with a password; one that is not valid is
    // refused by the records and by the station's setting.
    void url()
    {
        QFETCH(QString, text);
        QFETCH(QString, parts);
        QString why;
        const std::optional<DatabaseUrl> url = DatabaseUrl::parse(text, &why);
        const QString read = url ? describe(*url) : why;
        QVERIFY2(url ? read == parts : read.contains(parts), qPrintable(read));
        RecordStore records(text);
        QTEST(records.location(), "shown");
        StationSettings station;
        QCOMPARE(station.set("database", text, &why), bool(url) || !DatabaseUrl::isPostgres(text));
        if (!url && DatabaseUrl::isPostgres(text)) {
            QVERIFY(!records.open());
            QVERIFY2(records.errorString().contains(parts), qPrintable(records.errorString()));
            QVERIFY(!why.contains("s3") && !records.errorString().contains("s3"));
        }
    }

    void ordinaryRole()
    {
        TestDatabase db("postgresql");
        if (db.url().isEmpty())
            QSKIP(qPrintable(db.why()));
        // On a new database the role can do nothing, and says why.
        const QString url = db.stationUrl();
        RecordStore refused(url);
        QVERIFY(!refused.open());
        QString why;
        const QString role = DatabaseUrl::parse(url, &why).value_or(DatabaseUrl()).user;
        QVERIFY2(refused.errorString().startsWith("The role " + role + " may not create"),
                 qPrintable(refused.errorString()));
        QCOMPARE(db.firstRow("SELECT to_regclass('schema_version') IS NULL"), "true");
        // Once the owner made the schema, the role stores a check whole and reads it back. It may
        // create nothing, so nothing tried to; and its server notices stay off stderr.
        QVERIFY(RecordStore(db.url()).open());
        EngineFixture station(db.stationUrl());
        feed(station.session);
        QVERIFY(station.engine.takePoint(Check::Kind::AsFound, Alone, {23.4, 45.0}, "!",
                                         CheckEngine::AfterPoint::Finish));
        QVERIFY2(station.engine.allStored(), qPrintable(station.engine.records().errorString()));
        QList<Check> history;
        QVERIFY(station.engine.records().history(Serial, &history) && history.size() == 1);
        QCOMPARE(db.firstRow("SHOW client_min_messages"), "warning");
    }

    void killedAfterPoint_data()
    {
        const Table<QString, QString> row("then", "result"); // as the records hold it
        row("finished later", "finish", "pass");
        row("abandoned later", "abandon", "abandoned");
        row("while a check is open here", "take a point", "open");
    }

    // The point is in the records the moment it is taken: a process killed right after loses none.
    // A later run finishes or abandons the check left open, but not over a check of its own.
    void killedAfterPoint()
    {
        TestDatabase db("sqlite");
        QProcess child;
        qputenv("TR451_DIE_AFTER_POINT", db.url().toUtf8());
        child.start(QCoreApplication::applicationFilePath(), {"takePointAndDie"});
        qunsetenv("TR451_DIE_AFTER_POINT");
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(db.firstRow("SELECT COUNT(*) FROM points"), "1");

        QFETCH(QString, then);
        EngineFixture later(db.url());
        CheckEngine &engine = later.engine;
        QList<Check> left;
        QVERIFY(engine.records().history(Serial, &left) && left.size() == 1);
        const bool busy = then == "take a point";
        if (busy) {
            feed(later.session);
            QVERIFY(engine.takePoint(Check::Kind::AsLeft, Alone, {23.4, 45.0}, "!"));
        }
        // Once it is the open check, asking again changes nothing.
        QCOMPARE(engine.resume(left[0].id) && engine.resume(left[0].id), !busy);
        QVERIFY(busy || (then == "finish" ? engine.finish() : engine.abandon()));
        QVERIFY(!engine.resume(left[0].id));
        QTEST(db.firstRow(QString("SELECT result FROM checks WHERE id = %1").arg(left[0].id)),
              "result");
    }

    // The child of killedAfterPoint.
    void takePointAndDie()
    {
        const QString url = qEnvironmentVariable("TR451_DIE_AFTER_POINT");
        if (url.isEmpty())
            QSKIP("the child of killedAfterPoint");
        EngineFixture fixture(url);
        feed(fixture.session);
        QVERIFY(fixture.engine.takePoint(Check::Kind::AsFound, Alone, {23.4, 45.0},
                                         "no time to settle"));
        std::raise(SIGKILL);
    }

    void identification_data()
    {
        const Table<QString, qint64, QString> row("station", "id", "expected");
        row("plain", "Bench 2", 123, "BENCH-2-000123");
        row("accents and signs", " Bänch #3 / Øst ", 7, "BANCH-3-ST-000007");
        row("cut at a dash", "Calibrations-laboratory bench", 5, "CALIBRATIONS-LABORATORY-000005");
        row("no Latin letters", "工位", 1234567, "CHECK-1234567");
        row("empty", "", 1, "CHECK-000001");
        row("not stored", "Bench 2", 0, "");
    }

    void identification()
    {
        QFETCH(QString, station);
        Check check;
        check.settings.station = station;
        QFETCH(qint64, id);
        check.id = id;
        QTEST(Certificate::identification(check), "expected");
    }

    void timeText_data()
    {
        const Table<QByteArray, QString> row("zone", "expected");
        row("UTC", "UTC", "2026-12-08 08:05:07 +00:00");
        row("east, by minutes", "Asia/Kathmandu", "2026-12-08 13:50:07 +05:45");
    }

    void timeText()
    {
        QFETCH(QByteArray, zone);
        const QByteArray was = qgetenv("TZ");
        qputenv("TZ", zone);
        const QString text =
            Certificate::timeText(QDateTime(QDate(2026, 12, 8), QTime(8, 5, 7), Qt::UTC));
        qputenv("TZ", was);
        QTEST(text, "expected");
    }

    void certificate_data()
    {
        const Table<QString, QString, QStringList, QString> row("language", "rule", "expected",
                                                                "page");
        const auto english = [&row](const char *rule, const char *verdict) {
            const QString point = "Temperature (\u2103) -39.980 -39.679 0.301 0.120 0.250 2.1 ";
            row(rule, {}, rule,
                QStringList {"Calibration check certificate", point + verdict,
                             DecisionRules::statement(*DecisionRules::fromName(rule)),
                             "Overall result: Fail",
                             "by the machine: /dev/ttyUSB1 at 19200 bit/s, address 3; "
                             "temperature 4:0:float32, dew point 4:2:float32",
                             "Reference certificate 0.0500 0.2084 Reference variation 0.0100 "
                             "0.0500 Transmitter variation 0.0120 0.0800 Resolution 0.0029 "
                             "0.0029 Chamber non-uniformity 0.0289 0.1732 Combined standard "
                             "uncertainty 0.0599 0.2869 Coverage factor k 2.0 2.0 Expanded "
                             "uncertainty U 0.120 0.574 Reference std dev 0.010 0.050 "
                             "Reference readings 118 117 Transmitter drift /min -0.010 "
                             "-0.010 Transmitter readings 120 120",
                             "air temperature -39.980 \u2103 and dew point -51.980 \u2103",
                             "Humidity (%RH) 45.800 47.100 1.300 0.000 1.500 --- Not stable",
                             "Profile point 6", "No answer"},
                "Certificate BENCH-2-000123, page %1 of %2");
        };
        english("simple", "Fail");
        english("guarded", "Fail");
        english("non-binary", "Conditional fail");
        row("Chinese", "Chinese", "simple",
            {"校准核查证书", "判定规则：简单接受", "不合格", "总体结果：不合格"},
            "证书 BENCH-2-000123，第 %1 页，共 %2 页");
    }

    // An A4 PDF in the tool's language, written under a system locale with digits of its own and a
    // time zone behind UTC by hours and minutes: the number on every page, times in ISO 8601 with
    // their offset and ASCII digits, a row whose error is its printed mean minus its printed
    // reference, U and the ratio of the tolerance to it, the verdict by the rule stated, and the
    // annex with each point's budget.
    void certificate()
    {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext and pdfinfo (Debian: poppler-utils) are not installed");
        QFETCH(QString, language);
        QFETCH(QString, rule);
        const QString file = home.filePath("certificate.pdf");
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LC_ALL", "ar_EG.UTF-8");
        environment.insert("TZ", "America/St_Johns");
        environment.insert("TR451_CERTIFICATE", file);
        environment.insert("TR451_CERTIFICATE_LANGUAGE", language);
        environment.insert("TR451_CERTIFICATE_RULE", rule);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {"writeCertificate"});
        QVERIFY(child.waitForFinished(20000) && child.exitCode() == 0);
        const QRegularExpression a4(R"(Page size: +595[.0-9]* x 84[12][.0-9]* pts \(A4\))");
        QVERIFY(runProgram("pdfinfo", {file}).out.contains(a4));
        // Compared as plain characters without spaces: the PDF has ligatures and breaks lines.
        const auto plain = [](const QString &text) {
            return text.normalized(QString::NormalizationForm_KC).remove(QRegularExpression("\\s"));
        };
        QStringList pages = runProgram("pdftotext", {file, "-"}).out.split('\f');
        pages.removeLast(); // after the last page's form feed
        QVERIFY(pages.size() >= 2);
        QFETCH(QString, page);
        QString text;
        for (int p = 0; p < pages.size(); ++p) {
            const QString footer = plain(page.arg(p + 1).arg(pages.size()));
            QVERIFY2(plain(pages[p]).contains(footer), qPrintable(footer));
            // A footer may fall within a paragraph; the page after it also holds the paragraph's
            // line before the break, drawn above its top and clipped away.
            const QString body = plain(pages[p]).remove(footer);
            int repeated = std::min(int(body.size()), 200);
            while (repeated > 20 && !text.endsWith(body.left(repeated)))
                --repeated;
            text += body.mid(repeated > 20 ? repeated : 0);
        }
        QFETCH(QStringList, expected);
        for (const QString &shown : expected
                 + QStringList {Serial, "CAL-2026-0142", "2026-12-08 04:35:07 -03:30",
                                "chamber door opened"})
            QVERIFY2(text.contains(plain(shown)), qPrintable(shown + " in " + text));

        QString error;
        const Check check = longCheck(DecisionRule::Simple);
        QVERIFY(!Certificate::write(check, home.filePath("no/such/certificate.pdf"), &error));
        Check unstored = check;
        unstored.id = 0;
        QVERIFY(!Certificate::write(unstored, file, &error) && error.contains("not stored"));
    }

    // The child of certificate.
    void writeCertificate()
    {
        const QString file = qEnvironmentVariable("TR451_CERTIFICATE");
        if (file.isEmpty())
            QSKIP("the child of certificate");
        QTranslator translator;
        const QString language = qEnvironmentVariable("TR451_CERTIFICATE_LANGUAGE");
        if (!language.isEmpty()) {
            QVERIFY(translator.load(qEnvironmentVariable("TR451_BINARY_DIR") + "/Qm/" + language));
            QCoreApplication::installTranslator(&translator);
        }
        QString error;
        const auto rule = DecisionRules::fromName(qEnvironmentVariable("TR451_CERTIFICATE_RULE"));
        QVERIFY2(Certificate::write(longCheck(*rule), file, &error), qPrintable(error));
    }

private:
    void backends()
    {
        const Table<QString> row("backend");
        row("SQLite", "sqlite");
        row("PostgreSQL", "postgresql");
    }
};

QTEST_MAIN(TestCheck)
#include "tst_check.moc"
