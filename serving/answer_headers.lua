-- lighttpd's last look at every answer (mod_magnet, magnet.attract-response-start-to), so that every
-- answer carries the headers of serving/served_files.ini; server_config.py fills in the refused
-- kind's headers below and writes the script beside the configuration it makes.
local r = lighty.r
local answer = r.resp_header

-- A league's page on another origin reading the live files: server_config.py fills these in from
-- its --league-origin list (none: no answer grants any origin).
local origins = {} -- the league's origins
local granted = {} -- the headers of a granted read
local preflight = {} -- the headers of a granted preflight
local mark = nil -- the cross-origin kinds' mark

-- Grants the request's origin a read of an answer of a cross-origin kind when it is one of the
-- league's (the exact origin, never *), and says so in Vary either way, so that no cache hands one
-- origin's answer to another. A preflight of such an origin is answered here: 204, nothing else.
local function cross_origin()
  if answer[mark] == nil then
    return nil
  end
  answer[mark] = nil
  local vary = answer["Vary"]
  answer["Vary"] = vary and (vary .. ", Origin") or "Origin"
  local origin = r.req_header["Origin"]
  if origin == nil or not origins[origin] then
    return nil
  end
  answer["Access-Control-Allow-Origin"] = origin
  if r.req_attr["request.method"] == "OPTIONS" and r.req_header["Access-Control-Request-Method"] ~= nil then
    for _, header in ipairs(preflight) do
      answer[header[1]] = header[2]
    end
    answer["Allow"] = nil
    answer["Content-Type"] = nil
    r.resp_body.set({})
    return 204
  end
  for _, header in ipairs(granted) do
    answer[header[1]] = header[2]
  end
  return nil
end

-- Whether one part of a Range (after "bytes=", between commas) names a byte of a file of length
-- bytes, read as lighttpd reads it (http_range.c, strtoll): FIRST-[LAST] with FIRST below the
-- length and LAST, if any, not below FIRST; or -SUFFIX, a nonzero number of last bytes.
local function names_a_byte(part, length)
  local sign, digits, rest = part:match("^%s*([+-]?)(%d+)(.*)$")
  if not digits then
    return false
  end
  local first = tonumber(digits)
  if sign == "-" and first ~= 0 then
    return rest:match("^[ \t]*$") ~= nil
  end
  if first >= length then
    return false
  end
  local after = rest:match("^[ \t]*%-(.*)$")
  if not after then
    return false
  end
  local last_sign, last, tail = after:match("^%s*([+-]?)(%d+)(.*)$")
  if not last then
    return after:match("^[ \t]*$") ~= nil -- FIRST- : to the end
  end
  return last_sign ~= "-" and tonumber(last) >= first and tail:match("^[ \t]*$") ~= nil
end

-- The 416 that lighttpd would make of this answer: a GET of a whole file, not over HTTP/1.0, whose
-- Range names no byte of it (lighttpd ignores a Range in any other case, and under a failed If-Range).
local function past_the_end()
  local range = r.req_header["Range"]
  if range == nil or r.req_item.http_status ~= 200 or r.req_attr["request.method"] ~= "GET"
      or r.req_attr["request.protocol"] == "HTTP/1.0" or answer["Content-Encoding"] ~= nil
      or answer["Transfer-Encoding"] ~= nil or answer["Accept-Ranges"] == "none"
      or range:sub(1, 6):lower() ~= "bytes=" then
    return nil
  end
  local length = r.resp_body.len
  if length == 0 then
    return nil
  end
  local condition = r.req_header["If-Range"]
  if condition ~= nil then
    local validator = condition:sub(1, 1) == '"' and answer["ETag"] or answer["Last-Modified"]
    if condition ~= validator then
      return nil
    end
  end
  for part in (range:sub(7) .. ","):gmatch("([^,]*),") do
    if names_a_byte(part, length) then
      return nil
    end
  end
  return length
end

if cross_origin() == 204 then
  return 204
end

local length = past_the_end()
if length ~= nil then
  answer["ETag"] = nil
  answer["Last-Modified"] = nil
  answer["Accept-Ranges"] = nil
  answer["Content-Type"] = "text/html"
  answer["Content-Range"] = "bytes */" .. length
  r.resp_body.set({"<!DOCTYPE html>\n<html lang=\"en\">\n <head>\n  <title>416 Range Not Satisfiable</title>\n",
                   " </head>\n <body>\n  <h1>416 Range Not Satisfiable</h1>\n </body>\n</html>\n"})
  return 416
end

-- Answers that no block of the configuration reached: lighttpd made them before it read the path.
if answer["X-Content-Type-Options"] == nil then
  -- the refused kind's headers
end
return 0
