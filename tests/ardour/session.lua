-- Builds an Ardour session the way a user would, with Ardour's own session API:
--   ardour7-lua session.lua create DIR NAME lv2|vst3|ace [PARAMETER POSITION]
-- Ardour's default MIDI track (strict I/O) with the instrument and one region of two notes; with
-- a parameter, the instrument's PARAMETER is set to POSITION (0 to 1) of its range before the
-- session is saved. DIR ends in NAME, as Ardour's own session folders do. "ace" puts Ardour's own
-- ACE Reasonable Synth in the instrument's place, to tell Ardour's faults from ours.
-- A session is built whole in one process: Ardour 7.3's Lua session tool cannot start its engine
-- twice, and crashes in its tempo map when it reopens a session with an LV2 instrument.
local mode, dir, name = arg[1], arg[2], arg[3]

local rate = 48000
local ppqn = 1920            -- Ardour's beat ticks, also the MIDI file's division
local notes = {              -- note, start beat, length in beats (120 bpm: 2 beats a second)
    { 45, 0, 2 },            -- A2, seconds 0 to 1
    { 52, 3, 2 },            -- E3, seconds 1.5 to 2.5
}
local sessionBeats = 7       -- 3.5 s: the second note's release ends inside the session

local function fail(message) print("FAIL " .. message); os.exit(1) end

local function readFile(path)
    local f = assert(io.open(path, "rb")); local text = f:read("a"); f:close(); return text
end
local function writeFile(path, text)
    local f = assert(io.open(path, "wb")); f:write(text); f:close()
end

local function describe(track)
    local insert = track:nth_plugin(0):to_insert()
    print(string.format("track \"%s\": strict I/O %s, %d audio outputs; instrument \"%s\": %d audio in, %d audio out",
          track:name(), tostring(track:strict_io()), track:n_outputs():n_audio(), insert:name(),
          insert:input_streams():n_audio(), insert:output_streams():n_audio()))
end

-- A MIDI file (format 0) with the notes, ending at the end of the session.
local function midiFile()
    local function varlen(v)
        local bytes = { string.char(v & 0x7f) }
        v = v >> 7
        while v > 0 do table.insert(bytes, 1, string.char((v & 0x7f) | 0x80)); v = v >> 7 end
        return table.concat(bytes)
    end
    local events = {}
    for _, n in ipairs(notes) do
        table.insert(events, { n[2] * ppqn, string.char(0x90, n[1], 100) })
        table.insert(events, { (n[2] + n[3]) * ppqn, string.char(0x80, n[1], 0) })
    end
    table.sort(events, function(a, b) return a[1] < b[1] end)
    local body, now = {}, 0
    for _, e in ipairs(events) do
        table.insert(body, varlen(e[1] - now) .. e[2]); now = e[1]
    end
    table.insert(body, varlen(sessionBeats * ppqn - now) .. "\xff\x2f\x00")
    local data = table.concat(body)
    return "MThd" .. string.pack(">I4I2I2I2", 6, 0, 1, ppqn) .. "MTrk" .. string.pack(">I4", #data) .. data
end

-- Ardour's Lua API cannot create a MIDI region, so the saved document gets the source, its
-- region on the track's playlist and the session range; Ardour reads them at the next load.
local function addRegion()
    local midiName = "Bass-notes.mid"
    writeFile(dir .. "/interchange/" .. name .. "/midifiles/" .. midiName, midiFile())

    local path = dir .. "/" .. name .. ".ardour"
    local doc = readFile(path)
    local playlistId = doc:match('<Playlist id="(%d+)" name="Bass" type="midi"')
    if not playlistId then fail("the session has no MIDI playlist for the track") end

    local sourceId = "9000000001"
    local length = "b" .. (sessionBeats * ppqn)
    local function region(id, wholeFile)
        return string.format('<Region name="Bass-notes" muted="0" opaque="1" locked="0" video-locked="0" '
            .. 'automatic="0" whole-file="%d" import="0" external="0" sync-marked="0" left-of-split="0" '
            .. 'right-of-split="0" hidden="0" position-locked="0" valid-transients="0" start="b0" length="%s@b0" '
            .. 'position="b0" sync-position="b0" ancestral-start="b0" ancestral-length="b0@b0" stretch="1" '
            .. 'shift="1" layering-index="0" tags="" contents="0" id="%s" type="midi" first-edit="nothing" '
            .. 'source-0="%s" master-source-0="%s"/>', wholeFile and 1 or 0, length, id, sourceId, sourceId)
    end
    local function replaceOnce(pattern, replacement)
        local n
        doc, n = doc:gsub(pattern, replacement, 1)
        if n ~= 1 then fail("unexpected session document: no " .. pattern) end
    end
    replaceOnce('<Sources/>', function()
        return '<Sources><Source name="' .. midiName .. '" type="midi" flags="" id="' .. sourceId .. '" origin=""/></Sources>'
    end)
    replaceOnce('<Regions/>', function() return '<Regions>' .. region("9000000002", true) .. '</Regions>' end)
    replaceOnce('(<Playlist id="' .. playlistId .. '"[^>]-)/>', function(open)
        return open .. '>' .. region("9000000003", false) .. '</Playlist>'
    end)
    replaceOnce('<Locations/>', function()
        return '<Locations><Location id="9000000004" name="session" start="b0" end="' .. length
            .. '" flags="IsSessionRange" locked="0" timestamp="0" cue="0"/></Locations>'
    end)
    writeFile(path, doc)
end

local function save()
    if Session:save_state("", false, false, false, false, false) ~= 0 then fail("Ardour could not save the session") end
end

AudioEngine:set_backend("None (Dummy)", "", "")

if mode == "create" then
    local format, paramName, position = arg[4], arg[5], tonumber(arg[6] or "")
    if format ~= "lv2" and format ~= "vst3" and format ~= "ace" or paramName and not position then
        fail("usage: create DIR NAME lv2|vst3|ace [PARAMETER POSITION]")
    end
    if not create_session(dir, name, rate) then fail("could not create the session") end

    local info = ARDOUR.LuaAPI.new_plugin_info(format == "ace" and "ACE Reasonable Synth" or "Corvane Thumpvault",
                                               format == "vst3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2)
    if info:isnil() then fail("Ardour does not list the " .. format .. " plug-in") end

    -- What Ardour's "Add Track" dialog does for a MIDI track with an instrument; strict I/O
    -- is its default.
    local oneMidi = ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1)
    local tracks = Session:new_midi_track(oneMidi, oneMidi, true, info, nil, nil, 1, "Bass",
                                          ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
    local track = nil
    for t in tracks:iter() do track = t end
    if track == nil or track:nth_plugin(0):isnil() then fail("no track with the instrument was created") end
    describe(track)
    if track:n_outputs():n_audio() ~= 2 then fail("the track has no stereo audio output") end

    if paramName then
        -- Ardour shows LV2 parameters in their unit and VST3 ones from 0 to 1: the position
        -- within the range means the same in both.
        local insert = track:nth_plugin(0):to_insert()
        local plugin = insert:plugin(0)
        local found = false
        for i = 0, plugin:parameter_count() - 1 do
            if plugin:parameter_is_input(i) and plugin:parameter_is_control(i) and plugin:parameter_label(i) == paramName then
                local _, pd = plugin:get_parameter_descriptor(i, ARDOUR.ParameterDescriptor())
                local value = pd[2].lower + position * (pd[2].upper - pd[2].lower)
                found = ARDOUR.LuaAPI.set_plugin_insert_param(insert, i, value)
                print(string.format("parameter \"%s\" set to %g (range %g to %g)", paramName, value, pd[2].lower, pd[2].upper))
            end
        end
        if not found then fail("the instrument has no parameter \"" .. paramName .. "\"") end
    end

    -- Ardour connects a new track to the master bus from a thread of its own; a session saved
    -- before that is silent. The saved document tells when it has happened.
    local connected = false
    for _ = 1, 100 do
        save()
        if readFile(dir .. "/" .. name .. ".ardour"):find('<Connection other="Bass/audio_out 2"/>', 1, true) then
            connected = true; break
        end
        ARDOUR.LuaAPI.usleep(200000)
    end
    if not connected then fail("Ardour did not connect the track to the master bus") end
    close_session()
    addRegion()
    print("OK")

else
    fail("usage: session.lua create DIR NAME lv2|vst3|ace [PARAMETER POSITION]")
end
