// The expected documents, written out literally: never produced by the code under test.
#include "tests/native/support/expected_documents.h"

namespace expected {

namespace {

// Builds the part that the status forms and the stream headers share: the declaration, the opening
// root tag and the closed SessionInfo block. The root element stays open, so the caller decides
// whether the document ends here or goes on.
std::string SessionInfo(const std::string& root, const std::string& hostVersion,
                        const std::string& serverStart, int serverState, const std::string& sessionStart) {
    // The values go in as they are, without escaping. That lets a masked "<TIME>" match masked
    // output, but a host version with an ampersand or an angle bracket would need its escaped form
    // passed in.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<" +
           root +
           ">\n"
           "\n"
           "<SessionInfo>\n"
           " <rFactorID>2</rFactorID>\n"
           " <rFactorVersion>" +
           hostVersion +
           "</rFactorVersion>\n"
           " <PluginVersion>Zolvarin v2.1.880 - Build: 20141102.V6</PluginVersion>\n"
           " <ServerStart>" +
           serverStart +
           "</ServerStart>\n"
           " <ServerState>" +
           std::to_string(serverState) +
           "</ServerState>\n"
           " <SessionStart>" +
           sessionStart +
           "</SessionStart>\n"
           "</SessionInfo>\n";
}

// Continues the shared part with a Stream element and its first two entries. Neither Stream nor
// the root is closed, so a test gets the expected file by appending the text of its updates, as in
// header + "<a/>\n".
std::string OpenStream(const std::string& serverStart, const std::string& sessionStart,
                       const std::string& hostVersion, const std::string& nodes) {
    // The server state is fixed at 2 because these headers belong to a running session; the other
    // states, 0, 1 and 3, come with the status forms.
    return SessionInfo("rFactorStream", hostVersion, serverStart, 2, sessionStart) +
           "<Stream>\n"
           "<Plugin et=\"0.0\">New session started</Plugin>\n"
           "<Plugin et=\"0.1\">Result stream output is enabled for " +
           nodes + "</Plugin>\n";
}

} // namespace

// Closing the root straight after the session block makes this a complete document. The session
// start is always "0" here: state 3, for example, gives ServerState 3 followed by SessionStart 0,
// even though a session has just ended.
std::string ScoringStatus(const std::string& serverStart, int serverState, const std::string& hostVersion) {
    return SessionInfo("rFactorScoring", hostVersion, serverStart, serverState, "0") + "</rFactorScoring>\n";
}

// Differs from ScoringStatus only in the root name. It has no Stream element, which sets it apart
// from the open header the same file holds during a session.
std::string StreamStatus(const std::string& serverStart, int serverState, const std::string& hostVersion) {
    return SessionInfo("rFactorStream", hostVersion, serverStart, serverState, "0") + "</rFactorStream>\n";
}

// Ends after the second Plugin line with two elements still open, so it is not well-formed XML by
// itself.
std::string StreamHeader(const std::string& serverStart, const std::string& sessionStart,
                         const std::string& hostVersion) {
    return OpenStream(serverStart, sessionStart, hostVersion, "all nodes");
}

// Differs from StreamHeader in a single phrase, the nodes named in the second Plugin line, so a
// test that mixed up the two files would fail on that line.
std::string FilteredStreamHeader(const std::string& serverStart, const std::string& sessionStart,
                                 const std::string& hostVersion) {
    return OpenStream(serverStart, sessionStart, hostVersion, "all but for score nodes");
}

// Cannot use SessionInfo: a stylesheet line stands between the declaration and the root, and the
// session fields continue after SessionStart inside the block that the helper already closes.
std::string ScoringDocumentWithoutVehicles(int sessionId, int inGameStart, const std::string& playerFileName,
                                           const std::string& serverStart, const std::string& sessionStart) {
    // The zeros also pin down the number formats: times, lengths and temperatures have one
    // decimal, cloud, rain and wetness two, and counts and flags none. Lists are joined with "::",
    // as in 0::0::0. Empty names and the empty Slots list keep separate opening and closing tags.
    // The host version is fixed to the text that kHostVersion in the header holds.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<?xml-stylesheet type=\"text/xsl\" href=\"CurrentScoring.xsl\"?>\n"
           "<rFactorScoring>\n"
           "\n"
           "<SessionInfo>\n"
           " <rFactorID>2</rFactorID>\n"
           " <rFactorVersion>rFactor2 v1.880</rFactorVersion>\n"
           " <PluginVersion>Zolvarin v2.1.880 - Build: 20141102.V6</PluginVersion>\n"
           " <ServerStart>" +
           serverStart +
           "</ServerStart>\n"
           " <ServerState>2</ServerState>\n"
           " <SessionStart>" +
           sessionStart +
           "</SessionStart>\n"
           " <SessionID>" +
           std::to_string(sessionId) +
           "</SessionID>\n"
           " <SessionState>0</SessionState>\n"
           " <SessionTime>0.0</SessionTime>\n"
           " <SessionEnd>0.0</SessionEnd>\n"
           " <MaxLaps>0</MaxLaps>\n"
           " <TrackName></TrackName>\n"
           " <TrackLength>0.0</TrackLength>\n"
           " <NumVehicles>0</NumVehicles>\n"
           " <InGameStart>" +
           std::to_string(inGameStart) +
           "</InGameStart>\n"
           " <YellowFlagState>0</YellowFlagState>\n"
           " <SectorFlags>0::0::0</SectorFlags>\n"
           " <InRealtime>0</InRealtime>\n"
           " <StartLight>0</StartLight>\n"
           " <NumRedLights>0</NumRedLights>\n"
           " <PlayerName></PlayerName>\n"
           " <PlrFileName>" +
           playerFileName +
           "</PlrFileName>\n"
           " <DarkCloud>0.00</DarkCloud>\n"
           " <Raining>0.00</Raining>\n"
           " <AmbientTemp>0.0</AmbientTemp>\n"
           " <TrackTemp>0.0</TrackTemp>\n"
           " <Wind>0.0::0.0::0.0</Wind>\n"
           " <OnPathWetness>0.00</OnPathWetness>\n"
           " <OffPathWetness>0.00</OffPathWetness>\n"
           "</SessionInfo>\n"
           "<Slots>\n"
           "</Slots>\n"
           "</rFactorScoring>\n";
}

// The order of the lines is part of the expectation, since they are one text. Only the scoring
// file has a line for its temporary file. The extern declaration in the included header gives this
// constant external linkage; without it, a const at namespace level would be visible in this
// source file alone.
const char kDriver1PathLines[] =
    "<TIME>: Using scoring temp file '<DIR>\\Zolvarin\\Driver1\\CurrentScoring.tmp~'.\n"
    "<TIME>: Using scoring data file '<DIR>\\Zolvarin\\Driver1\\CurrentScoring.xml'.\n"
    "<TIME>: Using stream data file '<DIR>\\Zolvarin\\Driver1\\CurrentStream.xml'.\n"
    "<TIME>: Using filtered stream data file '<DIR>\\Zolvarin\\Driver1\\CurrentStreamFiltered.xml'.\n";

} // namespace expected
