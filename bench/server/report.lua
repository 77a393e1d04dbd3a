-- wrk script: POSTs the form in $BODY_FILE when given, else GETs; prints one line.
local label = os.getenv("LABEL") or "request"
local bodyFile = os.getenv("BODY_FILE")
if bodyFile and bodyFile ~= "" then
  local f = assert(io.open(bodyFile, "rb"))
  wrk.method = "POST"
  wrk.body = f:read("*a")
  f:close()
  wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
end

function done(summary, latency, requests)
  local e = summary.errors
  local errors = e.connect + e.read + e.write + e.status + e.timeout
  io.write(string.format("RESULT %-18s rps=%8.0f p50_ms=%6.2f p99_ms=%6.2f requests=%d errors=%d\n", label,
    summary.requests / (summary.duration / 1e6), latency:percentile(50) / 1000, latency:percentile(99) / 1000,
    summary.requests, errors))
end
