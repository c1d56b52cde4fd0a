-- Measures exported WAV files (32-bit float, stereo) of the session that session.lua builds.
--   ardour7-lua measure.lua FIRST.wav [OTHER.wav ...]
--       the pitch and level of both notes on both channels of the first file; every file must be
--       clean (finite, within ±1); every other file is measured the same way and must match the
--       first's level within 1 dB.
--   ardour7-lua measure.lua CHANGED.wav compare FIRST.wav DECIBELS
--       as above for the changed file, whose notes must also be DECIBELS louder than the first's.
-- Exit status 0 only when all holds.
local rate = 48000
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
            local left, right = {}, {}
            local p = pos + 8
            for i = 1, frames do
                left[i], right[i], p = string.unpack("<ff", data, p)
            end
            return { left, right, frames }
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

local function cleanness(wav)
    local worst, firstBad = 0, nil
    for c = 1, 2 do
        local x = wav[c]
        for i = 1, wav[3] do
            local v = x[i]
            if v ~= v or v > 1 or v < -1 then
                if not firstBad then firstBad = string.format("channel %d sample %d = %g", c, i - 1, v) end
            end
            if v == v then worst = math.max(worst, math.abs(v)) end
        end
    end
    return firstBad, worst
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
