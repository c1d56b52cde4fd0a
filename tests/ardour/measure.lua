-- Measures exported WAV files (32-bit float, stereo) of the session that session.lua builds.
--   ardour7-lua measure.lua FIRST.wav [OTHER.wav ...]
--       the pitch and level of both notes on both channels of the first file; every file must be
--       clean (finite, within ±1); every other file is measured the same way and must match the
--       first's level within 1 dB.
--   ardour7-lua measure.lua CHANGED.wav compare FIRST.wav DECIBELS
--       as above for the changed file, whose notes must also be DECIBELS louder than the first's.
-- Exit status 0 only when all holds.
--   ardour7-lua measure.lua inspect FILE.wav
--       classifies the file of an export that Ardour aborted; prints one line: "clean",
--       "incomplete ...", "ardour-wrap ..." (Ardour's own corruption, see below) or "bad ...".
io.stdout:setvbuf("line")    -- what was measured shows even when a time limit stops the run
local rate = 48000
local sessionFrames = 168000 -- 3.5 s, the session range session.lua writes
local windows = {            -- the steady part of each note, after the pitch slide; expected Hz
    { name = "A2", from = 0.5, to = 0.85, hz = 110.0 },
    { name = "E3", from = 2.0, to = 2.35, hz = 164.8138 },
}

local failures = 0
local function check(ok, what)
    print((ok and "PASS  " or "FAIL  ") .. what)
    if not ok then failures = failures + 1 end
end

local function readWav(path)
    local f = io.open(path, "rb")
    if not f then return nil, "cannot open" end
    local data = f:read("a"); f:close()
    if data:sub(1, 4) ~= "RIFF" or data:sub(9, 12) ~= "WAVE" then return nil, "not a WAV file" end
    local pos, format, channels, bits, samples = 13, nil, nil, nil, nil
    while pos + 8 <= #data do
        local id, size = data:sub(pos, pos + 3), string.unpack("<I4", data, pos + 4)
        if id == "fmt " then
            format, channels = string.unpack("<I2I2", data, pos + 8)
            bits = string.unpack("<I2", data, pos + 22)
        elseif id == "data" then
            if format ~= 3 and format ~= 0xfffe or bits ~= 32 or channels ~= 2 then
                return nil, "not 32-bit float stereo"
            end
            local frames = size // 8
            local left, right, nonfinite = {}, {}, {}
            local p = pos + 8
            for i = 1, frames do
                -- Ardour's Lua is built with fast maths: a NaN compares equal to itself and
                -- passes range checks, so non-finite samples are found by their exponent bits.
                local bitsL, bitsR = string.unpack("<I4I4", data, p)
                if bitsL & 0x7f800000 == 0x7f800000 then table.insert(nonfinite, { 1, i - 1 }) end
                if bitsR & 0x7f800000 == 0x7f800000 then table.insert(nonfinite, { 2, i - 1 }) end
                left[i], right[i], p = string.unpack("<ff", data, p)
            end
            return { left, right, frames, nonfinite = nonfinite }
        end
        pos = pos + 8 + size + (size % 2)
    end
    return nil, "no audio data"
end

-- The lag with the strongest normalised autocorrelation, refined by a parabola through its
-- neighbours; returns Hz.
local function pitch(x, from, to)
    local a, b = math.floor(from * rate) + 1, math.floor(to * rate)
    local minLag, maxLag = rate // 500, rate // 40
    local best, bestLag, scores = -1, nil, {}
    for lag = minLag, maxLag do
        local s, e1, e2 = 0.0, 0.0, 0.0
        for i = a, b - maxLag, 2 do
            local u, v = x[i], x[i + lag]
            s = s + u * v; e1 = e1 + u * u; e2 = e2 + v * v
        end
        scores[lag] = (e1 > 0 and e2 > 0) and s / math.sqrt(e1 * e2) or 0
    end
    -- The first lag that comes close to the best avoids locking onto a multiple of the period.
    for lag = minLag, maxLag do if scores[lag] > best then best = scores[lag] end end
    for lag = minLag + 1, maxLag - 1 do
        if scores[lag] >= 0.9 * best and scores[lag] >= scores[lag - 1] and scores[lag] >= scores[lag + 1] then
            bestLag = lag; break
        end
    end
    if not bestLag then return 0 end
    local l, c, r = scores[bestLag - 1], scores[bestLag], scores[bestLag + 1]
    local shift = (l - r) / (2 * (l - 2 * c + r))
    return rate / (bestLag + shift)
end

local function peak(x, from, to)
    local m = 0
    for i = math.floor(from * rate) + 1, math.floor(to * rate) do m = math.max(m, math.abs(x[i])) end
    return m
end

-- Every sample that is not finite or lies beyond ±1, as { channel, index, value } in channel
-- order, and the largest finite magnitude.
local function badSamples(wav)
    local bad, worst, skip = {}, 0, {}
    for _, n in ipairs(wav.nonfinite) do skip[n[1] * (wav[3] + 1) + n[2]] = true end
    for c = 1, 2 do
        local x = wav[c]
        for i = 1, wav[3] do
            local v = x[i]
            if skip[c * (wav[3] + 1) + i - 1] then
                table.insert(bad, { c, i - 1, v })
            else
                if v > 1 or v < -1 then table.insert(bad, { c, i - 1, v }) end
                worst = math.max(worst, math.abs(v))
            end
        end
    end
    return bad, worst
end

local function describeSample(b) return string.format("channel %d sample %d = %g", b[1], b[2], b[3]) end

local function cleanness(wav)
    local bad, worst = badSamples(wav)
    return bad[1] and describeSample(bad[1]), worst
end

-- Ardour 7.3 corrupts its heap now and then during an export, with any instrument; in such an
-- export one channel carries a single stuck value at every multiple of 2048 samples (Ardour's
-- export buffer wraps there) and nothing else is wrong. The value is whatever the freed memory
-- held: mostly huge, sometimes within ±1, where only the pattern gives it away.
local wrapPeriod = 2048

-- The channel that holds one value at every multiple of wrapPeriod while the other channel does
-- not (a clean export of this session never does), with that value and the count; or nil.
local function stuckAtWraps(wav)
    local wraps = (wav[3] - 1) // wrapPeriod
    if wraps < 2 then return nil end
    local function constant(x)
        for k = 2, wraps do
            if x[k * wrapPeriod + 1] ~= x[wrapPeriod + 1] then return false end
        end
        return true
    end
    for c = 1, 2 do
        if constant(wav[c]) and not constant(wav[3 - c]) then return c, wav[c][wrapPeriod + 1], wraps end
    end
    return nil
end

local function inspect(path)
    local wav, why = readWav(path)
    if not wav then return "incomplete: " .. why end
    if wav[3] ~= sessionFrames then return string.format("incomplete: %d of %d frames", wav[3], sessionFrames) end
    local bad = badSamples(wav)
    local channel, value, wraps = stuckAtWraps(wav)
    if channel then
        local elsewhere = 0
        for _, b in ipairs(bad) do
            if b[1] ~= channel or b[2] % wrapPeriod ~= 0 then elsewhere = elsewhere + 1 end
        end
        if elsewhere == 0 then
            return string.format("ardour-wrap: channel %d holds %g at each of the %d multiples of %d samples",
                                 channel, value, wraps, wrapPeriod)
        end
    end
    if #bad == 0 then return "clean" end
    return string.format("bad: %d bad samples, first %s", #bad, describeSample(bad[1]))
end

if arg[1] == "inspect" then
    print(inspect(arg[2] or ""))
    os.exit(0)
end

local reference, err = readWav(arg[1] or "")
if not reference then print("FAIL  " .. tostring(arg[1]) .. ": " .. err); os.exit(1) end

local bad, worst = cleanness(reference)
check(not bad, string.format("%s: every sample finite and within ±1 (largest %.4f)%s", arg[1], worst,
      bad and ("; first bad: " .. bad) or ""))
for _, w in ipairs(windows) do
    for c, side in ipairs({ "left", "right" }) do
        local hz, level = pitch(reference[c], w.from, w.to), peak(reference[c], w.from, w.to)
        local cents = hz > 0 and 1200 * math.log(hz / w.hz, 2) or 0 / 0
        check(level > 0.05 and math.abs(cents) < 10,
              string.format("%s %s: %.2f Hz (%+.1f cents from %.2f Hz), peak %.3f", w.name, side, hz, cents, w.hz, level))
    end
end

local compare = arg[2] == "compare"
if compare then
    local first, why = readWav(arg[3] or "")
    local expected = tonumber(arg[4] or "")
    if not first or not expected then
        check(false, "compare needs the first export and a change in decibels" .. (why and (": " .. why) or ""))
    else
        for _, w in ipairs(windows) do
            for c, side in ipairs({ "left", "right" }) do
                local change = 20 * math.log(peak(reference[c], w.from, w.to) / peak(first[c], w.from, w.to), 10)
                check(math.abs(change - expected) < 0.25,
                      string.format("%s %s: %+.2f dB against the first export (%+.2f expected)", w.name, side, change, expected))
            end
        end
    end
end

-- Repeated exports are each measured like the first: Ardour's exports of one session are not
-- bit-identical (the second note may start at another phase), so each must be clean, in tune on
-- both channels and within 1 dB of the first's level.
for k = compare and #arg + 1 or 2, #arg do
    local wav, why = readWav(arg[k])
    if not wav then
        check(false, arg[k] .. ": " .. why)
    else
        local b, largest = cleanness(wav)
        local problems = {}
        if wav[3] ~= reference[3] then table.insert(problems, "length " .. wav[3]) end
        for _, w in ipairs(windows) do
            for c, side in ipairs({ "left", "right" }) do
                local hz, level = pitch(wav[c], w.from, w.to), peak(wav[c], w.from, w.to)
                local cents = hz > 0 and 1200 * math.log(hz / w.hz, 2) or 0 / 0
                local change = 20 * math.log(level / peak(reference[c], w.from, w.to), 10)
                if not (math.abs(cents) < 10 and math.abs(change) < 1) then
                    table.insert(problems, string.format("%s %s %.2f Hz, %+.2f dB", w.name, side, hz, change))
                end
            end
        end
        check(not b and #problems == 0, arg[k] .. (b and (": bad sample, " .. b)
              or #problems > 0 and (": " .. table.concat(problems, "; "))
              or string.format(": clean (largest %.4f), both notes in tune on both channels, level as the first", largest)))
    end
end

print(failures == 0 and "OK" or (failures .. " check(s) failed"))
os.exit(failures == 0 and 0 or 1)
