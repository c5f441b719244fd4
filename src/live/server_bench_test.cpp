// The engine on a simulated sound server (sim_server.h): a queue of
// 220 ms that the engine rewrites as the player makes its changes,
// requests that come late or early, a server that says no sink latency,
// moves to another sink, freezes, a server that goes and comes back.
// What a listener hears is measured: every line where it belongs, the
// first line from the first sample, the stop, and every rewrite seamless.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "live/sim_bench.h"
#include "live/sim_expect.h"
#include "live/sim_server.h"
#include "synth/square_synth.h"

namespace live::sim {
namespace {

std::vector<Line> Script(std::size_t lines) {
  return Alternating(lines, {60, 20, 110, 35, 200, 45, 80, 30, 10, 10});
}

// What the listener heard, with what the server saw.
struct Heard {
  std::vector<Tone> tones;
  double lastSound = 0.0;
  std::size_t lateRewrites = 0, underruns = 0, longestRewrite = 0;
};

void Listen(const SimServer& server, Heard* heard) {
  heard->lateRewrites += server.LateRewrites();
  heard->underruns += server.Underruns();
  heard->longestRewrite =
      std::max(heard->longestRewrite, server.LongestRewrite());
}

Heard Hear(const std::vector<const SimServer*>& servers) {
  Heard heard;
  Recording recording;
  for (const SimServer* server : servers) {
    server->AddTo(&recording);
    Listen(*server, &heard);
  }
  heard.tones = recording.Tones();
  heard.lastSound = recording.LastSound();
  return heard;
}

// A rewrite carries the synth on as it was: no half cycle out of step
// (but where the sound jumped); and it always came before the sink took
// what it replaced.
void ExpectSeamless(const Heard& heard, Gap gap = {}) {
  EXPECT_EQ(heard.lateRewrites, 0u) << "samples the sink had taken";
  EXPECT_EQ(heard.underruns, 0u);
  for (std::size_t index = 0; index < heard.tones.size(); ++index) {
    const Tone& tone = heard.tones[index];
    if (tone.start <= gap.to && tone.end >= gap.from) continue;
    EXPECT_LT(tone.unevenness, 0.3) << "tone " << index;
  }
}

double LatencyOf(const Bench& bench, const Heard& heard) {
  return heard.tones[0].start - static_cast<double>(bench.player->Moment(0));
}

// 60 lines, of 10 ms and longer, on `setup`'s server: every line where it
// belongs, a fixed time after its moment, to a few tenths of a
// millisecond, and every rewrite seamless.
void ExpectLinesInPlaceOn(Bench& bench, const ServerSetup& setup) {
  SimServer server(&bench.engine, &bench.signal, setup, bench.now);
  bench.Play(Script(60), bench.now + 2 * Ms);
  bench.Run(bench.player->End() + 300 * Ms, server);
  Heard heard = Hear({&server});
  ASSERT_EQ(heard.tones.size(), 30u);
  ExpectLinesInPlace(*bench.player, heard.tones, LatencyOf(bench, heard),
                     0.3 * Ms);
  ExpectSeamless(heard);
}

struct Server {
  const char* name;
  ServerSetup setup;
};

ServerSetup ServerWith(double rateError, double requestLate = 2e6,
                       bool saysSinkLatency = true, double applyLate = 2e6) {
  ServerSetup setup;
  setup.rateError = rateError;
  setup.requestLate = requestLate;
  setup.saysSinkLatency = saysSinkLatency;
  setup.applyLate = applyLate;
  return setup;
}

class ServerTest : public ::testing::TestWithParam<Server> {};

// Every line where it belongs, a fixed time after its moment, to a few
// tenths of a millisecond, from the first line on: on a server whose card
// is 1,000 ppm off, whose requests come up to 5 ms late, whose main thread
// takes a write up to 4 ms late, or which says nothing of its sink.  The
// script has lines of 10 ms, the shortest that take time.
TEST_P(ServerTest, LinesKeepTheirPlaces) {
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE(seed);
    Bench bench(seed);
    ServerSetup setup = GetParam().setup;
    setup.seed = seed;
    ExpectLinesInPlaceOn(bench, setup);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ServerTest,
    ::testing::Values(Server{"Exact", ServerWith(0.0)},
                      Server{"Fast", ServerWith(0.001)},
                      Server{"Slow", ServerWith(-0.001)},
                      Server{"LateRequests", ServerWith(0.0003, 5e6)},
                      Server{"BusyServer", ServerWith(0.0, 2e6, true, 4e6)},
                      Server{"SaysNoSinkLatency",
                             ServerWith(0.0002, 2e6, false)}),
    RowName());

// A machine busy on every core, for a player without realtime rights:
// neither the player's thread nor the output's runs before the machine's
// work, and a change waits for two ordinary wake-ups (the player's for its
// moment, then the output's for the rewrite), the second measured up to
// 38 ms late.  The lead covers both: every line keeps its place.
TEST(ServerBusy, LinesKeepTheirPlacesWhenNeitherThreadIsFavoured) {
  struct Machine {
    const char* name;
    int64_t playerLate;   // The player's thread wakes up to this late...
    double outputLate;    // ... and the output's for a change,
    int64_t allowedLate;  // which the engine is told it may.
  };
  for (Machine machine : {Machine{"favoured", 2 * Ms, 0.5e6, 0},
                          Machine{"ordinary", 25 * Ms, 38e6, 40 * Ms}}) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(std::string(machine.name) + " " + std::to_string(seed));
      Bench bench(seed, machine.playerLate);
      bench.engine.SetRewriteLateness(machine.allowedLate);
      ServerSetup setup = ServerWith(0.0003);
      setup.seed = seed;
      setup.wakeLate = machine.outputLate;
      ExpectLinesInPlaceOn(bench, setup);
    }
  }
}

// The script's first line sounds from the server's first sample.
TEST(ServerStart, FirstLineSoundsFromTheFirstSample) {
  // Lines of 10 ms from the start: the first write carries the changes
  // the player ran through before it, and the rewrites after it start
  // from the synth as that write left it.
  for (const std::vector<Line>& script :
       {Script(6), Alternating(40, {10, 10, 10, 20})}) {
    Bench bench;
    SimServer server(&bench.engine, &bench.signal, ServerWith(0.0), bench.now);
    bench.Play(script, bench.now + 2 * Ms);
    bench.Run(bench.player->End() + 300 * Ms, server);
    Heard heard = Hear({&server});
    ASSERT_EQ(heard.tones.size(), script.size() / 2);
    double first = heard.tones[0].start - server.SoundTimeOf(0);
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 0.7 * Ms) << "the first edge's rise";
    EXPECT_NEAR(heard.tones[0].Length(), script[0].length, 0.3 * Ms);
    ExpectLinesInPlace(*bench.player, heard.tones, LatencyOf(bench, heard),
                       0.3 * Ms);
    ExpectSeamless(heard);
  }
}

// The orderly stop: the silence sounds a lead after its moment, and the
// end of the process waits until its edge has sounded whole, and hardly
// longer (the engine tells when it sounds: LastChangeSounds).
TEST(ServerStop, DrainEndsOnceTheLastEdgeHasSounded) {
  struct Machine {
    const char* name;
    int64_t lateness;  // The player's thread wakes up to this late...
    double wakeLate;   // ... and the output's thread for a change.
  };
  for (Machine machine :
       {Machine{"idle", 0, 0.0}, Machine{"busy", 2 * Ms, 0.5e6}}) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(std::string(machine.name) + " " + std::to_string(seed));
      Bench bench(seed, machine.lateness);
      ServerSetup setup = ServerWith(0.0005);
      setup.seed = seed;
      setup.wakeLate = machine.wakeLate;
      std::vector<Line> script = Script(21);  // Ends on a tone.
      SimServer server(&bench.engine, &bench.signal, setup, bench.now);
      bench.Play(script, bench.now + 2 * Ms);
      bench.Run(bench.player->End() + bench.lateness, server);
      int64_t ended = bench.Drain(server, [] { return int64_t{0}; });
      bench.Run(ended + 300 * Ms, server);
      Heard heard = Hear({&server});
      EXPECT_GE(static_cast<double>(ended), heard.lastSound)
          << "the last edge sounded";
      EXPECT_LT(static_cast<double>(ended), heard.lastSound + 5 * Ms)
          << "and no longer";
      EXPECT_NEAR(
          heard.tones.back().end - ToneTail() * 1e9 / SoundEngine::SampleRate,
          static_cast<double>(bench.player->End()) +
              static_cast<double>(bench.engine.SoundLead()),
          1.0 * Ms)
          << "the stop sounds the stream's lead after its moment";
    }
  }
}

struct Disturbance {
  const char* name;
  int64_t move = 0;     // The stream moves to a sink this much later.
  int64_t freeze = 0;   // The server stops for this long.
  int64_t restart = 0;  // The server goes, and comes back after this.
  // The stream moves to a sink that renders this much further ahead of
  // its card (a wireless one): what it takes sounds that much later.
  int64_t ahead = 0;
};

class ServerDisturbanceTest : public ::testing::TestWithParam<Disturbance> {};

// The server moves the stream to a sink further from its card or closer
// to it, freezes, or goes and comes back: the sound comes back at the
// script's current place (the line it comes back in heard for what is
// left of it), every other line where it belongs, every rewrite seamless.
TEST_P(ServerDisturbanceTest, SoundComesBackInPlace) {
  const Disturbance& disturbance = GetParam();
  constexpr int64_t At = 2000 * Ms;
  Bench bench;
  ServerSetup setup = ServerWith(0.0003);
  std::optional<SimServer> server, restarted;
  server.emplace(&bench.engine, &bench.signal, setup, bench.now);
  if (disturbance.move != 0) server->MoveAt(At, disturbance.move);
  if (disturbance.freeze != 0) server->FreezeAt(At, disturbance.freeze);
  if (disturbance.ahead != 0) {
    server->RenderAheadAt(At, setup.sinkAhead + disturbance.ahead);
  }
  bench.Play(Script(80), bench.now + 2 * Ms);
  int64_t end = bench.player->End() + 300 * Ms;
  // The sink renders ahead of the sound.  A frozen server plays what it
  // had queued when it moves again, until the engine's rewrite (its lead)
  // brings the sound to the script's current place.
  double heardAt = static_cast<double>(At + setup.sinkAhead);
  Gap gap{heardAt,
          heardAt + static_cast<double>(std::max<int64_t>(disturbance.move, 0) +
                                        disturbance.ahead)};
  if (disturbance.freeze > 0) {
    gap.to += static_cast<double>(disturbance.freeze + setup.lead);
  }
  // Until the server's first write after a move the engine knows the new
  // sink's latency, not yet where its sound is: the changes of that while
  // land up to a line off.
  if (disturbance.ahead > 0) gap.settling = 100 * Ms;
  if (disturbance.restart > 0) {
    bench.Run(At, *server);
    server->Close(At);
    bench.Run(At + disturbance.restart, *server);
    restarted.emplace(&bench.engine, &bench.signal, setup, bench.now);
    bench.Run(end, *restarted);
    gap.from = static_cast<double>(At);
    gap.to = restarted->SoundTimeOf(0);
    gap.settling = 1000 * Ms;
  } else {
    bench.Run(end, *server);
  }
  std::vector<const SimServer*> servers = {&*server};
  if (restarted) servers.push_back(&*restarted);
  Heard heard = Hear(servers);
  ASSERT_GT(heard.tones.size(), 30u);
  double before = LatencyOf(bench, heard);
  double after =
      heard.tones.back().start - static_cast<double>(bench.player->Moment(78));
  // A move keeps the distances of the lines across it (the sound comes
  // that much later, or earlier); otherwise the sound is back to the
  // stream's lead.
  double moved = static_cast<double>(disturbance.move + disturbance.ahead);
  EXPECT_NEAR(after - before, moved, 1.0 * Ms);
  gap.shift = after - before;
  ExpectLinesInPlace(*bench.player, heard.tones, before, 1.0 * Ms, gap);
  ExpectSeamless(heard, gap);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ServerDisturbanceTest,
    ::testing::Values(Disturbance{"MovedLater", 25 * Ms},
                      Disturbance{"MovedFarLater", 150 * Ms},
                      Disturbance{"MovedToASinkFurtherAhead", 0, 0, 0,
                                  150 * Ms},
                      Disturbance{"MovedEarlier", -4 * Ms},
                      Disturbance{"Frozen", 0, 300 * Ms},
                      Disturbance{"FrozenLong", 0, 900 * Ms},
                      Disturbance{"Restarted", 0, 0, 300 * Ms}),
    RowName());

struct Reach {
  const char* name;
  int64_t queue;     // What the server keeps queued.
  std::size_t most;  // The client's buffer.
};

class ServerReachTest : public ::testing::TestWithParam<Reach> {};

// A server that keeps more queued than a rewrite reaches back over (one
// that grants a deeper queue than it was asked for: the changes then land
// late), or a client whose buffer for a rewrite holds less than the
// queue: no rewrite renders more than the engine's longest, nor more than
// the client's buffer takes, nor reaches what the sink has taken.
TEST_P(ServerReachTest, RewritesKeepTheirBounds) {
  const Reach& reach = GetParam();
  Bench bench;
  ServerSetup setup = ServerWith(0.0);
  setup.target = reach.queue;
  setup.request = reach.queue / 2;
  setup.most = reach.most;
  SimServer server(&bench.engine, &bench.signal, setup, bench.now);
  bench.Play(Script(40), bench.now + 2 * Ms);
  bench.Run(bench.player->End() + 300 * Ms, server);
  Heard heard = Hear({&server});
  EXPECT_GT(heard.longestRewrite, 0u);
  EXPECT_LE(heard.longestRewrite, reach.most);
  EXPECT_LE(heard.longestRewrite, SoundEngine::LongestRewrite);
  EXPECT_EQ(heard.lateRewrites, 0u);
  EXPECT_EQ(heard.underruns, 0u);
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerReachTest,
                         ::testing::Values(Reach{"DeepQueue", 1000 * Ms,
                                                 SoundEngine::SampleRate},
                                           Reach{"SmallBuffer", 220 * Ms,
                                                 SoundEngine::SampleRate / 20}),
                         RowName());

// A server that freezes while the player makes more changes than the
// engine's queue holds (13 s of 10 ms lines, then a line of a second):
// the engine keeps only the newest pitch, and once the server moves again
// the sound comes back in the current line, at its pitch, and every line
// after it in its place.
TEST(ServerFrozen, PastWhatTheQueueHoldsComesBackInPlace) {
  constexpr int64_t Frozen = 13000 * Ms;
  constexpr uint16_t Current = 3000;
  Bench bench;
  // The player's thread tells a stalled output by the system's clock: the
  // bench's time lies well before it, as a stalled callback's does.
  bench.now = std::min(bench.now, SteadyNanoseconds() - 60000 * Ms);
  const int64_t At = bench.now + 500 * Ms;
  ServerSetup setup = ServerWith(0.0);
  std::vector<Line> script = Alternating(1300, {10});
  script.push_back({1000 * Ms, Current});
  std::vector<Line> after = Alternating(21, {100, 50, 70, 30});
  script.insert(script.end(), after.begin() + 1, after.end());
  SimServer server(&bench.engine, &bench.signal, setup, bench.now);
  server.FreezeAt(At, Frozen);
  bench.Play(script, bench.now + 2 * Ms);
  bench.Run(bench.player->End() + 300 * Ms, server);
  Heard heard = Hear({&server});
  double heardAt = static_cast<double>(At + setup.sinkAhead);
  Gap gap{heardAt, heardAt + static_cast<double>(Frozen + setup.lead)};
  ExpectLinesInPlace(*bench.player, heard.tones, LatencyOf(bench, heard),
                     1.0 * Ms, gap);
  const Tone* resumed = nullptr;
  for (const Tone& tone : heard.tones) {
    if (tone.end > gap.to && tone.Length() > 200 * Ms) resumed = &tone;
  }
  ASSERT_NE(resumed, nullptr);
  EXPECT_NEAR(resumed->halfCycle, HalfCycleOf(Current), 0.2);
  EXPECT_EQ(heard.lateRewrites, 0u);
}

struct LateStop {
  const char* name;
  int64_t seenAfter;  // The request is seen this long after the boundary.
  int64_t back;       // The boundary lies this much before the line's end.
};

class ServerLateStopTest : public ::testing::TestWithParam<LateStop> {};

// A stop request seen once the player's time has passed the line
// boundary the sound has yet to reach (the player had made that line's
// change already): the sound is silenced from that boundary, the line
// after it never heard; or, where the boundary has sounded already, from
// the first sample a rewrite still reaches (the reach beyond what the
// sink has taken).
TEST_P(ServerLateStopTest, SilencesFromTheBoundary) {
  const LateStop& stop = GetParam();
  Bench bench;
  ServerSetup setup = ServerWith(0.0);
  std::vector<Line> script = Alternating(40, {60, 20, 110, 35});
  SimServer server(&bench.engine, &bench.signal, setup, bench.now);
  bench.Play(script, bench.now + 2 * Ms);
  // A tone line's start, two seconds in: the boundary.
  std::size_t line = 20;
  const int64_t boundary = bench.player->Moment(line) - stop.back;
  const int64_t seen = bench.player->Moment(line) + stop.seenAfter;
  bench.Run(seen, server);
  bench.player->StopFrom(boundary);
  bench.Run(seen + 500 * Ms, server);
  Heard heard = Hear({&server});
  double latency = LatencyOf(bench, heard);
  // From the boundary's sound on, or the reach from the request.
  double reach = static_cast<double>(seen + setup.reach + setup.sinkAhead);
  double silent = std::max(static_cast<double>(boundary) + latency, reach);
  // The tone lines that sound before that, the last of them maybe cut.
  std::size_t sounding = 0;
  bool cut = false;
  for (std::size_t index = 0; index < script.size(); index += 2) {
    double start = static_cast<double>(bench.player->Moment(index)) + latency;
    double end = static_cast<double>(bench.player->Moment(index + 1)) + latency;
    if (start >= silent) break;
    ++sounding;
    cut = end > silent;
  }
  ASSERT_EQ(heard.tones.size(), sounding);
  EXPECT_LT(heard.lastSound, silent + 1.5 * Ms) << "silent from there on";
  if (cut) {
    EXPECT_GT(heard.lastSound, silent - 1 * Ms) << "the line cut there";
  }
  Gap stopped{silent - 1 * Ms, silent + 1 * Ms};
  ExpectLinesInPlace(*bench.player, heard.tones, latency, 0.3 * Ms, stopped);
  ExpectSeamless(heard, stopped);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ServerLateStopTest,
    ::testing::Values(LateStop{"SeenAtTheBoundary", 1 * Ms, 0},
                      LateStop{"SeenSoonAfter", 12 * Ms, 0},
                      LateStop{"BoundaryHeardAlready", 5 * Ms, 40 * Ms}),
    RowName());

}  // namespace
}  // namespace live::sim
