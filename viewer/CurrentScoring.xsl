<?xml version="1.0" encoding="UTF-8"?>
<!-- CurrentScoring.xsl: the stylesheet every full CurrentScoring.xml names, the legacy view. Turns
     the full document into a timing table under a session head (codes decoded: phase, yellow state,
     sector flags in sector order, time or laps left), and the status form into one line with the
     server's state. XSLT 1.0, for xsltproc and for browsers that still apply XSLT to local files
     (browsers are removing XSLT); the live timing page (index.html) is the main viewer. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes" doctype-system="about:legacy-compat"/>

  <xsl:template match="/rFactorScoring">
    <html lang="en">
      <head>
        <meta name="viewport" content="width=device-width, initial-scale=1"/>
        <title>Zolvarin timing</title>
        <style>
          body { font: 14px/1.4 system-ui, sans-serif; margin: 1em; background: #f6f7f9; color: #16181d; }
          h1 { font-size: 1.3em; margin: 0 0 .3em; }
          .head { margin: 0 0 1em; }
          .head span { margin-right: 1.5em; }
          table { border-collapse: collapse; background: #fff; }
          th, td { padding: .25em .6em; border-bottom: 1px solid #dde1e6; text-align: left; white-space: nowrap; }
          th { background: #22262e; color: #fff; font-weight: 600; }
          td.num { text-align: right; font-variant-numeric: tabular-nums; }
          .status { font-size: 1.2em; padding: 1em; background: #fff; border: 1px solid #dde1e6; }
          .table-box { overflow-x: auto; }
          @media (max-width: 600px) { body { margin: .5em; font-size: 13px; } th, td { padding: .2em .4em; } }
        </style>
      </head>
      <body>
        <xsl:choose>
          <xsl:when test="Slots">
            <xsl:apply-templates select="SessionInfo" mode="head"/>
            <xsl:apply-templates select="Slots"/>
          </xsl:when>
          <xsl:otherwise>
            <p class="status" id="server-state">
              <xsl:call-template name="server-state">
                <xsl:with-param name="state" select="SessionInfo/ServerState"/>
              </xsl:call-template>
            </p>
          </xsl:otherwise>
        </xsl:choose>
      </body>
    </html>
  </xsl:template>

  <xsl:template name="server-state">
    <xsl:param name="state"/>
    <xsl:choose>
      <xsl:when test="$state = 0">Server shut down: no session running</xsl:when>
      <xsl:when test="$state = 1">Server started: no session running</xsl:when>
      <xsl:when test="$state = 3">Session ended</xsl:when>
      <xsl:otherwise>Server state <xsl:value-of select="$state"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="session-type">
    <xsl:param name="id"/>
    <xsl:choose>
      <xsl:when test="$id = 0">Test day</xsl:when>
      <xsl:when test="$id &gt;= 1 and $id &lt;= 4">Practice <xsl:value-of select="$id"/></xsl:when>
      <xsl:when test="$id &gt;= 5 and $id &lt;= 8">Qualifying <xsl:value-of select="$id - 4"/></xsl:when>
      <xsl:when test="$id = 9">Warm-up</xsl:when>
      <xsl:when test="$id &gt;= 10 and $id &lt;= 13">Race <xsl:value-of select="$id - 9"/></xsl:when>
      <xsl:otherwise>Session <xsl:value-of select="$id"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="phase">
    <xsl:param name="state"/>
    <xsl:choose>
      <xsl:when test="$state = 0">Before the session</xsl:when>
      <xsl:when test="$state = 1">Reconnaissance laps</xsl:when>
      <xsl:when test="$state = 2">Grid walk</xsl:when>
      <xsl:when test="$state = 3">Formation lap</xsl:when>
      <xsl:when test="$state = 4">Start countdown</xsl:when>
      <xsl:when test="$state = 5">Green flag</xsl:when>
      <xsl:when test="$state = 6">Full-course yellow</xsl:when>
      <xsl:when test="$state = 7">Session stopped</xsl:when>
      <xsl:when test="$state = 8">Chequered flag</xsl:when>
      <xsl:otherwise>Phase <xsl:value-of select="$state"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="yellow-state">
    <xsl:param name="state"/>
    <xsl:choose>
      <xsl:when test="$state = 1"> (yellow: pending)</xsl:when>
      <xsl:when test="$state = 2"> (yellow: pits closed)</xsl:when>
      <xsl:when test="$state = 3"> (yellow: pit lead lap)</xsl:when>
      <xsl:when test="$state = 4"> (yellow: pits open)</xsl:when>
      <xsl:when test="$state = 5"> (yellow: last lap)</xsl:when>
      <xsl:when test="$state = 6"> (yellow: resume)</xsl:when>
      <xsl:when test="$state = 7"> (yellow: race halt)</xsl:when>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="sector-flag">
    <xsl:param name="flag"/>
    <xsl:choose>
      <xsl:when test="$flag = '0'">clear</xsl:when>
      <xsl:otherwise>yellow</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- Seconds as m:ss.sss; none for a time that is not set (-1) or not a number. -->
  <xsl:template name="lap-time">
    <xsl:param name="seconds"/>
    <xsl:choose>
      <xsl:when test="number($seconds) &gt; 0">
        <xsl:value-of select="floor($seconds div 60)"/>:<xsl:value-of
            select="format-number($seconds - 60 * floor($seconds div 60), '00.000')"/>
      </xsl:when>
      <xsl:otherwise>-</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="clock">
    <xsl:param name="seconds"/>
    <xsl:value-of select="floor($seconds div 60)"/>:<xsl:value-of
        select="format-number(floor($seconds - 60 * floor($seconds div 60)), '00')"/>
  </xsl:template>

  <xsl:template match="SessionInfo" mode="head">
    <h1 id="title">
      <xsl:value-of select="TrackName"/>
      <xsl:text> - </xsl:text>
      <xsl:call-template name="session-type"><xsl:with-param name="id" select="SessionID"/></xsl:call-template>
    </h1>
    <p class="head" id="session-head">
      <span id="remaining">
        <xsl:choose>
          <xsl:when test="SessionID &gt;= 10 and SessionID &lt;= 13 and MaxLaps &gt; 0 and MaxLaps &lt; 10000">
            <xsl:variable name="leader" select="../Slots/Slot[Place = 1]/Laps"/>
            <xsl:if test="$leader">
              <xsl:text>Lap </xsl:text>
              <xsl:value-of select="$leader + 1 - number($leader + 1 &gt; MaxLaps)"/>/<xsl:value-of select="MaxLaps"/>
              <xsl:text>, </xsl:text>
            </xsl:if>
            <xsl:variable name="left" select="MaxLaps - sum($leader)"/>
            <xsl:value-of select="$left * number($left &gt; 0)"/>
            <xsl:text> laps left</xsl:text>
          </xsl:when>
          <xsl:otherwise>
            <xsl:call-template name="clock"><xsl:with-param name="seconds" select="SessionTime"/></xsl:call-template>
            <xsl:text> of </xsl:text>
            <xsl:call-template name="clock"><xsl:with-param name="seconds" select="SessionEnd"/></xsl:call-template>
            <xsl:text>, </xsl:text>
            <xsl:call-template name="clock">
              <xsl:with-param name="seconds" select="(SessionEnd - SessionTime) * number(SessionEnd &gt; SessionTime)"/>
            </xsl:call-template>
            <xsl:text> left</xsl:text>
          </xsl:otherwise>
        </xsl:choose>
      </span>
      <span id="phase">
        <xsl:call-template name="phase"><xsl:with-param name="state" select="SessionState"/></xsl:call-template>
        <xsl:call-template name="yellow-state"><xsl:with-param name="state" select="YellowFlagState"/></xsl:call-template>
      </span>
      <!-- SectorFlags lists sectors 3, 1 and 2; shown here in sector order. -->
      <span id="sector-flags">
        <xsl:variable name="third" select="substring-before(SectorFlags, '::')"/>
        <xsl:variable name="rest" select="substring-after(SectorFlags, '::')"/>
        <xsl:text>Sector 1 </xsl:text>
        <xsl:call-template name="sector-flag"><xsl:with-param name="flag" select="substring-before($rest, '::')"/></xsl:call-template>
        <xsl:text>, sector 2 </xsl:text>
        <xsl:call-template name="sector-flag"><xsl:with-param name="flag" select="substring-after($rest, '::')"/></xsl:call-template>
        <xsl:text>, sector 3 </xsl:text>
        <xsl:call-template name="sector-flag"><xsl:with-param name="flag" select="$third"/></xsl:call-template>
      </span>
      <span>Air <xsl:value-of select="AmbientTemp"/> &#176;C, track <xsl:value-of select="TrackTemp"/> &#176;C</span>
      <span>Rain <xsl:value-of select="format-number(Raining * 100, '0')"/> %, clouds <xsl:value-of
          select="format-number(DarkCloud * 100, '0')"/> %, wet line <xsl:value-of
          select="format-number(OnPathWetness * 100, '0')"/> %</span>
      <span><xsl:value-of select="NumVehicles"/> cars, <xsl:value-of select="format-number(TrackLength div 1000, '0.000')"/> km</span>
    </p>
  </xsl:template>

  <xsl:template match="Slots">
    <div class="table-box">
      <table id="timing">
        <thead>
          <tr>
            <th>Pos</th><th>Driver</th><th>Class</th><th>Vehicle</th><th>Laps</th><th>Last lap</th>
            <th>Best lap</th><th>Gap</th><th>Interval</th><th>Stops</th><th>Pits</th><th>Status</th>
          </tr>
        </thead>
        <tbody>
          <xsl:apply-templates select="Slot">
            <xsl:sort select="Place" data-type="number"/>
          </xsl:apply-templates>
        </tbody>
      </table>
    </div>
  </xsl:template>

  <xsl:template name="behind">
    <xsl:param name="laps"/>
    <xsl:param name="time"/>
    <xsl:choose>
      <xsl:when test="$laps = 1">+1 lap</xsl:when>
      <xsl:when test="$laps &gt; 1">+<xsl:value-of select="$laps"/> laps</xsl:when>
      <xsl:when test="number($time) &gt; 0">+<xsl:value-of select="format-number($time, '0.000')"/></xsl:when>
      <xsl:otherwise>-</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="Slot">
    <tr>
      <td class="num"><xsl:value-of select="Place"/></td>
      <td><xsl:value-of select="DriverName"/></td>
      <td><xsl:value-of select="VehicleClass"/></td>
      <td><xsl:value-of select="VehicleName"/></td>
      <td class="num"><xsl:value-of select="Laps"/></td>
      <td class="num"><xsl:call-template name="lap-time"><xsl:with-param name="seconds" select="LastLap"/></xsl:call-template></td>
      <td class="num"><xsl:call-template name="lap-time"><xsl:with-param name="seconds" select="BestLap"/></xsl:call-template></td>
      <td class="num">
        <xsl:choose>
          <xsl:when test="Place = 1">
            <!-- A race's leader once it is under way; a timed session's fastest once it has a time. -->
            <xsl:variable name="info" select="../../SessionInfo"/>
            <xsl:choose>
              <xsl:when test="$info/SessionID &gt;= 10 and $info/SessionID &lt;= 13">
                <xsl:if test="$info/SessionState &gt;= 5 or Laps &gt; 0">Leader</xsl:if>
              </xsl:when>
              <xsl:when test="BestLap &gt; 0">Fastest</xsl:when>
            </xsl:choose>
          </xsl:when>
          <xsl:otherwise>
            <xsl:call-template name="behind">
              <xsl:with-param name="laps" select="GapLaps"/><xsl:with-param name="time" select="GapTime"/>
            </xsl:call-template>
          </xsl:otherwise>
        </xsl:choose>
      </td>
      <td class="num">
        <xsl:if test="Place != 1">
          <xsl:call-template name="behind">
            <xsl:with-param name="laps" select="IntLaps"/><xsl:with-param name="time" select="IntTime"/>
          </xsl:call-template>
        </xsl:if>
      </td>
      <td class="num"><xsl:value-of select="Pitstops"/></td>
      <td><xsl:if test="InPits = 1">In pits</xsl:if></td>
      <td>
        <xsl:choose>
          <xsl:when test="FinishStatus = 1">Finished</xsl:when>
          <xsl:when test="FinishStatus = 2">DNF</xsl:when>
          <xsl:when test="FinishStatus = 3">DQ</xsl:when>
          <xsl:otherwise>Running</xsl:otherwise>
        </xsl:choose>
      </td>
    </tr>
  </xsl:template>
</xsl:stylesheet>
