; The soundtrack's music routine. Assembled with ACME into a C64 program that loads at $1000;
; the PSID header calls init with the subtune number - 1 in A (0: the intro, 1: the main track)
; and play on every CIA 1 timer A interrupt, at the rate init sets from the song.
;
; Each tick play writes the 25 chip registers it computed the tick before, all together at the
; tick's start, so that every write lands at the same moment of its tick whatever the work
; was; then it reads the song's data and computes the next tick's registers: per voice an order
; list of patterns (with a transposition each), patterns of rows (a note with its instrument,
; and effects: arpeggio, slide, vibrato, random jumps, pulse width), instruments (envelope,
; hard restart, a wave table of waveforms with relative or fixed notes, a pulse program, a
; vibrato), and a fourth order list for the chip's filter and volume (set or glide). The
; packer (tools/music/Packer.cpp) writes the data and documents its bytes; the sequencer
; (tools/music/Sequencer.cpp) is the model of what this routine writes, tick by tick.
;
; A row lasts `ticks` ticks. A voice reads its next row two ticks before the row starts, so
; that a coming note can take the gate down and the envelope to zero for its hard restart.
; The routine writes only $D400-$D418 and the timer, and reads no video register: it leaves the
; screen as it found it.

        sid        = $d400
        timerLow   = $dc04      ; CIA 1 timer A latch
        timerHigh  = $dc05
        timerIrqs  = $dc0d      ; CIA 1 interrupt flags: reading them clears them
        timerControl = $dc0e    ; CIA 1 timer A control
        startTimer = $11        ; load the latch and count, continuously
        stolenAbove = 23 + 30   ; cycles between two of the frame search's readings: a line of
                                ; the screen's took the bus between them
        searchGap = 40          ; readings without a stolen line: the border
        lineCycles = 8 * 63     ; from one stolen line to the next, 8 PAL raster lines
        firstTickAfter = 65     ; cycles from the end of the frame's first stolen line
        wholeReadAfter = 30     ; cycles from the first line's reading to the whole count's, about
        giveUpBelow = $20       ; the count's high byte after three frames without a stolen line

        ; the packed bytes (see Packer.hpp)
        noteOff    = $60
        noNote     = $61
        firstCommand = $62
        patternEnd = $70
        orderEnd   = $ff
        waveJump   = $01
        pulseSetBit = $80
        pulseJump  = $ff
        noPulse    = $ff
        noInstrument = $ff
        noiseBit   = $80
        gateBit    = $01
        testBit    = $08

        ; instrument fields
        fAttackDecay    = 0
        fSustainRelease = 1
        fWaveStart      = 2
        fPulseProgram   = 3
        fPulseStart     = 4     ; low, high
        fFlags          = 6
        fHardRestart    = 7
        fGateTicks      = 8
        fVibratoDelay   = 9
        fVibratoLimit   = 10    ; low, high
        fVibratoStep    = 12    ; low, high

        ; pending command flags of a voice row
        arpFlag    = $01
        slideFlag  = $02
        vibFlag    = $04
        jumpFlag   = $08
        widthFlag  = $10
        ; of a chip row
        cutoffFlag = $01
        resFlag    = $02
        modeFlag   = $04
        volumeFlag = $08

        ; where each command's values go: slot × 4 + track in `pending`
        sArp       = 0          ; 0, 1
        sSlide     = 2
        sVibrato   = 3          ; limit low, high, step low, high
        sJump      = 7          ; modulus, range
        sWidth     = 9          ; low, high
        sCutoff    = 0          ; value low, high, ticks
        sResonance = 3
        sMode      = 4
        sVolume    = 5          ; value, ticks
        slots      = 11
        tracks     = 4          ; three voices and the chip
        chipTrack  = 3
        cutoffGlide = 3         ; glide slots: the three voices' pitches, the cutoff, the volume
        volumeGlide = 4

        ; zero page: pointers into the song
        ptr         = $e0       ; the pattern or order list being read
        patternsLow = $e2       ; the song's tables, in the order of its header
        patternsHigh = $e4
        instruments = $e6
        waveForms   = $e8
        waveNotes   = $ea
        pulseA      = $ec
        pulseB      = $ee
        instrument  = $f0       ; the instrument being read

        * = $1000

        jmp init
        jmp play

; ---- init: the subtune's song, a silent chip, the timer at the song's rate -------------------
init
        pha
        lda #0
        tax
-       sta state,x
        inx
        cpx #stateSize
        bne -
        ldx #2 * 25 - 1
-       sta registers,x
        dex
        bpl -
        pla
        asl
        tax
        lda songs,x
        sta ptr
        lda songs+1,x
        sta ptr+1
        ldy #0
        lda (ptr),y
        sta latchLow
        iny
        lda (ptr),y
        sta latchHigh
        iny
        lda (ptr),y
        sta ticksPerRow
        iny
        lda (ptr),y
        sta rows
        iny
        lda (ptr),y
        sta rows+1
        ldx #0                  ; the order lists
-       iny
        lda (ptr),y
        sta orderLow,x
        iny
        lda (ptr),y
        sta orderHigh,x
        inx
        cpx #tracks
        bne -
        ldx #0                  ; the tables' pointers, into the zero page
-       iny
        lda (ptr),y
        sta patternsLow,x
        inx
        cpx #14
        bne -

        lda #0
        ldx #$18
-       sta sid,x
        dex
        bpl -
        lda #$ff
        ldx #tracks-1
-       sta patternHigh,x       ; no pattern yet: the first fetch takes the order list's first
        dex
        bpl -
        ldx #2
-       lda #noInstrument
        sta voiceInstrument,x
        lda #$fe                ; no pulse run yet (and not "no pulse")
        sta pulseRun,x
        lda seeds,x
        sta random,x
        dex
        bpl -
        lda #<(2047 << 5)       ; the filter open, low-pass, full volume
        sta glideLow+cutoffGlide
        lda #>(2047 << 5)
        sta glideHigh+cutoffGlide
        lda #15 << 4
        sta glideLow+volumeGlide
        lda #$10
        sta bands
        ldx #2                  ; each voice reads its first row
-       jsr fetch
        dex
        bpl -
        jsr tick                ; and the first frame waits for the first play

        ; The first tick comes at one point of the frame. While the screen shows, the video
        ; chip takes the bus for 40 cycles on every eighth line, and a tick's writes that meet
        ; such a line land later: started from the same point of the frame, every tick meets
        ; the same lines however long the player waited after power-on, and the tune sounds
        ; the same in every player. The timer itself finds that point: counting down from
        ; $ffff, read every 23 cycles, it shows the stolen cycles of each such line. The first
        ; of the frame comes after the border's long gap; each of the frame's 25 lines is read
        ; at another cycle after its end (the loop's 23 cycles against the lines' 504), so the
        ; reading nearest the end of its line, moved back to the first line, gives to the cycle
        ; where the first line ended. The count to the same point of the next frame starts in
        ; the border, where no line steals the bus.
        lda #$ff
        sta timerLow
        sta timerHigh
        lda #startTimer
        sta timerControl
        lda #0
        sta collecting
        ldy #0                  ; readings since the last stolen line (held at 255)
        ldx timerLow
        stx lastReading
        sec
search  ldx timerLow            ; 4
        txa                     ; 2
        sbc lastReading         ; 4   minus the cycles since the last reading
        stx lastReading         ; 4
        cmp #256 - stolenAbove  ; 2
        bcc stolen              ; 2
        iny                     ; 2
        bne search              ; 3
        dey                     ; a gap: the border, or no screen
        lda collecting
        beq +
        jmp frameFound          ; the frame's lines are over
+       lda timerHigh
        cmp #giveUpBelow
        bcs +
        jmp noFrame             ; the screen is off: no line steals the bus
+       sec
        bcs search
stolen  lda collecting
        bne nextLine
        cpy #255                ; the first stolen line after the border's gap
        ldy #0
        bcc searchOn
        inc collecting
        stx firstLow            ; its reading's low byte
        lda #0
        sta lineShift
        sta nearest
-       lda timerHigh           ; and the whole count, some cycles later
        ldx timerLow
        cmp timerHigh
        bne -
        stx wholeLow
        sta wholeHigh
        jmp lineTaken
nextLine
        txa                     ; this line's reading moved back to the first line: how much
        clc                     ; nearer the end of its line than the first's (signed)
        adc lineShift
        sec
        sbc firstLow
        bmi lineTaken
        cmp nearest
        bcc lineTaken
        sta nearest
lineTaken
        lda lineShift
        clc
        adc #<lineCycles
        sta lineShift
        ldy #256 - searchGap    ; a gap of searchGap readings ends the frame's lines
searchOn
        ldx timerLow
        stx lastReading
        sec
        jmp search

frameFound                      ; the count where the first line ended: its low byte exact, the
        lda firstLow            ; whole the one nearest the whole reading
        clc
        adc nearest
        sta nearest
        lda wholeLow
        clc
        adc #wholeReadAfter
        sta wholeLow
        bcc +
        inc wholeHigh
+       lda nearest
        sec
        sbc wholeLow
        sta scratch
        clc
        adc wholeLow
        sta frameLow
        lda scratch
        and #$80
        beq +
        lda #$ff
+       adc wholeHigh
        sta frameHigh
        lda frameLow            ; the first tick a tick later, the timer as if started there
        sec
        sbc #firstTickAfter
        sta frameLow
        bcs +
        dec frameHigh
+       lda frameLow
        clc                     ; (a period is the latch + 1)
        sbc latchLow
        sta frameLow
        lda frameHigh
        sbc latchHigh
        sta frameHigh
-       lda timerHigh           ; the count now; the same cycles from this reading on to the
        ldx timerLow            ; timer's start, whichever way the reading went
        cmp timerHigh
        bne -
        tay
        txa
        sec
        sbc frameLow
        sta timerLow
        tya
        sbc frameHigh
        sta timerHigh
        lda #startTimer         ; the first tick at that point of the next frame, then the
        sta timerControl        ; song's rate
        lda latchLow
        sta timerLow
        lda latchHigh
        sta timerHigh
        jmp +
noFrame lda latchLow
        sta timerLow
        lda latchHigh
        sta timerHigh
        lda #startTimer
        sta timerControl
+
        lda timerIrqs           ; an interrupt the old rate left pending
        rts

seeds   !byte $35, $6a, $9f

; ---- play: one tick ---------------------------------------------------------------------------
play
        lda silent
        beq +
        rts
+       ldx #0                  ; the frame computed last tick, in one burst at the tick's start
-       lda registers,x
        cmp written,x
        beq +
        sta sid,x
        sta written,x
+       inx
        cpx #25
        bne -
        lda finished
        beq tick
        inc silent              ; the song's last frame is written: the chip keeps it
        rts

; Computes the next tick's frame into `registers`.
tick
        lda #0
        sta route
        ldx #0
nextVoice
        lda sub
        bne +
        jsr startRow
+       lda ticksPerRow         ; two ticks before the next row, read it (if the song has it)
        sec
        sbc #2
        cmp sub
        bne ++
        lda row                 ; row + 1 = rows: the last row has none after it
        clc
        adc #1
        tay
        lda row+1
        adc #0
        cmp rows+1
        bne +
        cpy rows
        beq ++
+       jsr fetch
++      jsr playVoice
        inx
        cpx #3
        bne nextVoice

        lda sub                 ; the chip's row
        bne +
        ldx #chipTrack
        jsr fetch
        jsr startChipRow
+       jsr writeChip

        inc sub                 ; on to the next tick
        lda sub
        cmp ticksPerRow
        bne +
        lda #0
        sta sub
        inc row
        bne ++
        inc row+1
++      lda row
        cmp rows
        bne +
        lda row+1
        cmp rows+1
        bne +
        inc finished            ; the song is over
+       rts

; ---- reading rows ----------------------------------------------------------------------------
; Reads the next row of track X into its pending note and commands.
fetch
        lda #0
        sta pendingKind,x       ; 0 nothing, 1 a note, 2 gate off
        sta pendingFlags,x
        lda waitRows,x
        beq +
        dec waitRows,x
        rts
+       lda trackOver,x
        beq +
        rts
+       lda patternHigh,x
        cmp #$ff
        bne +
        jsr nextPattern
        bcs over
+       lda patternLow,x
        sta ptr
        lda patternHigh,x
        sta ptr+1
        ldy #0
readByte
        lda (ptr),y
        iny
        cmp #patternEnd
        bne +
        jsr nextPattern
        bcs over
        lda patternLow,x
        sta ptr
        lda patternHigh,x
        sta ptr+1
        ldy #0
        jmp readByte
+       bcc +                   ; below $70: a note, gate off, no note or a command
        and #$7f                ; $80 + N: this row and N more are empty
        sta waitRows,x
        jmp rowRead
+       cmp #noteOff
        bcs +
        clc                     ; a note and its instrument
        adc transpose,x
        sta pendingNote,x
        lda (ptr),y
        iny
        sta pendingInstrument,x
        lda #1
        sta pendingKind,x
        jmp rowRead
+       bne +
        lda #2                  ; gate off
        sta pendingKind,x
        jmp rowRead
+       cmp #noNote
        beq rowRead
        jsr command
        jmp readByte
rowRead
        tya
        clc
        adc ptr
        sta patternLow,x
        lda ptr+1
        adc #0
        sta patternHigh,x
        rts
over    lda #1                  ; the order list has ended: rest for good
        sta trackOver,x
        rts

; Takes track X on to the next entry of its order list; carry set when the list has ended.
nextPattern
        lda orderLow,x
        sta ptr
        lda orderHigh,x
        sta ptr+1
        ldy #0
        lda (ptr),y
        cmp #orderEnd
        bne +
        sec
        rts
+       sty scratch
        tay
        lda (patternsLow),y
        sta patternLow,x
        lda (patternsHigh),y
        sta patternHigh,x
        ldy #1
        lda (ptr),y
        sta transpose,x
        lda orderLow,x
        clc
        adc #2
        sta orderLow,x
        bcc +
        inc orderHigh,x
+       clc
        rts

; A command byte (in A, from $62) and its values, read from (ptr),Y into the pending slots.
command
        sec
        sbc #firstCommand
        sty readAt
        stx scratch
        tay
        lda pendingFlags,x
        ora commandFlags,y
        sta pendingFlags,x
        lda commandValues,y
        sta valuesLeft
        lda commandSlots,y
        clc
        adc scratch
        sta slotAt
-       ldy readAt
        lda (ptr),y
        iny
        sty readAt
        ldy slotAt
        sta pending,y
        tya
        clc
        adc #tracks
        sta slotAt
        dec valuesLeft
        bne -
        ldy readAt
        rts

; per command from $62: its flag, its number of values, its first slot × 4
commandFlags    !byte arpFlag, slideFlag, vibFlag, jumpFlag, widthFlag
                !byte cutoffFlag, resFlag, modeFlag, volumeFlag
commandValues   !byte 2, 1, 4, 2, 2, 3, 1, 1, 2
commandSlots    !byte sArp*4, sSlide*4, sVibrato*4, sJump*4, sWidth*4
                !byte sCutoff*4, sResonance*4, sMode*4, sVolume*4

; ---- a voice's row -------------------------------------------------------------------------
; Voice X plays its pending row: a note (or a slide to it), the gate off, and the commands.
startRow
        lda pendingKind,x
        bne +
        jmp rowCommands
+       cmp #2
        bne +
        lda #0
        sta gate,x
        jmp rowCommands
+       lda pendingFlags,x      ; a slide keeps the sounding instrument
        and #slideFlag
        beq newNote
        lda voiceInstrument,x
        cmp #noInstrument
        beq newNote
        lda #0
        sta targetLow
        lda pendingNote,x
        sta targetHigh
        lda pending+sSlide*4,x
        jsr glideStart
        jmp rowCommands
newNote
        lda pendingInstrument,x
        sta voiceInstrument,x
        jsr pointAtInstrument
        ldy #fPulseProgram      ; the width runs on while the voice keeps its pulse run
        lda (instrument),y
        sta hasPulse,x
        cmp #noPulse
        beq +
        cmp pulseRun,x
        beq +
        sta pulseRun,x
        sta pulseEntry,x
        lda #0
        sta pulseDone,x
        ldy #fPulseStart
        lda (instrument),y
        sta widthLow,x
        iny
        lda (instrument),y
        sta widthHigh,x
+       ldy #fAttackDecay
        lda (instrument),y
        sta attackDecay,x
        iny
        lda (instrument),y
        sta sustainRelease,x
        iny
        lda (instrument),y
        sta waveIndex,x
        ldy #fFlags
        lda (instrument),y
        sta filtered,x
        ldy #fGateTicks
        lda (instrument),y
        sta gateTicks,x
        iny
        lda (instrument),y
        sta vibratoDelay,x
        iny
        lda (instrument),y
        sta vibratoLimitLow,x
        iny
        lda (instrument),y
        sta vibratoLimitHigh,x
        iny
        lda (instrument),y
        sta vibratoStepLow,x
        iny
        lda (instrument),y
        sta vibratoStepHigh,x
        lda #0
        sta glideLow,x          ; the note's pitch, at once
        sta glideLeft,x
        sta ticksSince,x
        sta arpeggioA,x
        sta arpeggioB,x
        sta arpeggioStep,x
        sta vibratoLow,x
        sta vibratoHigh,x
        sta vibratoFalling,x
        sta jumpRange,x
        lda pendingNote,x
        sta glideHigh,x
        lda #1
        sta gate,x
rowCommands
        lda pendingFlags,x
        lsr                     ; arpeggio
        bcc +
        pha
        lda pending+sArp*4,x
        sta arpeggioA,x
        lda pending+sArp*4+4,x
        sta arpeggioB,x
        pla
+       lsr                     ; slide: taken with the note
        lsr                     ; vibrato: from now on, without the instrument's delay
        bcc +
        pha
        lda #0
        sta vibratoDelay,x
        lda pending+sVibrato*4,x
        sta vibratoLimitLow,x
        lda pending+sVibrato*4+4,x
        sta vibratoLimitHigh,x
        lda pending+sVibrato*4+8,x
        sta vibratoStepLow,x
        lda pending+sVibrato*4+12,x
        sta vibratoStepHigh,x
        pla
+       lsr                     ; jumps
        bcc +
        pha
        lda pending+sJump*4,x
        sta jumpModulus,x
        lda pending+sJump*4+4,x
        sta jumpRange,x
        pla
+       lsr                     ; the pulse width
        bcc +
        lda pending+sWidth*4,x
        sta widthLow,x
        lda pending+sWidth*4+4,x
        sta widthHigh,x
+       lda #0                  ; the row is taken: nothing pending for a hard restart
        sta pendingKind,x
        rts

; instrument = instruments + A × 16
pointAtInstrument
        ldy #0
        sty instrument+1
        asl
        rol instrument+1
        asl
        rol instrument+1
        asl
        rol instrument+1
        asl
        rol instrument+1
        clc
        adc instruments
        sta instrument
        lda instrument+1
        adc instruments+1
        sta instrument+1
        rts

; ---- a voice's tick ----------------------------------------------------------------------------
; Voice X's seven registers for this tick; then its state moves on a tick.
playVoice
        stx voiceIndex
        lda voiceInstrument,x
        cmp #noInstrument
        bne +
        rts
+       lda filtered,x
        beq +
        lda route
        ora voiceBits,x
        sta route

        ; A note coming on the next row takes the gate and the envelope down first, its hard
        ; restart's ticks before the row; the test bit holds the oscillator at zero then, before
        ; a note that starts on noise and after a note whose gate has closed a tick or more
        ; before, so that those notes start from the same point wherever the player started.
+       lda #0
        sta hardRestart
        sta resetBit
        lda pendingKind,x
        cmp #1
        bne noRestart
        lda pendingFlags,x
        and #slideFlag
        bne noRestart           ; a slide: no new attack
        lda pendingInstrument,x
        jsr pointAtInstrument
        ldy #fHardRestart
        lda (instrument),y
        clc
        adc sub
        cmp ticksPerRow
        bcc noRestart
        inc hardRestart
        ldy #fWaveStart         ; a note that starts on noise
        lda (instrument),y
        tay
        lda (waveForms),y
        and #noiseBit
        bne reset
        lda gateTicks,x         ; a note whose gate has closed a tick before
        beq noRestart
        cmp ticksSince,x
        bcs noRestart
reset   lda #testBit
        sta resetBit
noRestart

        ; the pitch: the wave step's fixed note, or the voice's note with the step's offset,
        ; the arpeggio, the vibrato and the jumps
        ldy waveIndex,x
        lda (waveNotes),y
        bpl +
        and #$7f
        sta pitchHigh
        lda #0
        sta pitchLow
        jmp pitchDone
+       cmp #$40                ; a seven-bit offset
        bcc +
        ora #$80
+       clc
        adc glideHigh,x
        sta pitchHigh
        lda glideLow,x
        sta pitchLow
        ldy arpeggioStep,x
        beq ++
        lda arpeggioA,x
        dey
        beq +
        lda arpeggioB,x
+       clc
        adc pitchHigh
        sta pitchHigh
++      lda ticksSince,x
        cmp vibratoDelay,x
        bcc +
        lda pitchLow
        clc
        adc vibratoLow,x
        sta pitchLow
        lda pitchHigh
        adc vibratoHigh,x
        sta pitchHigh
+       lda jumpRange,x
        beq pitchDone
        lda random,x            ; r = 5r + 17
        asl
        asl
        clc
        adc random,x
        clc
        adc #17
        sta random,x
-       cmp jumpModulus,x       ; r mod (2 × range + 1)
        bcc +
        sbc jumpModulus,x
        jmp -
+       sec
        sbc jumpRange,x
        clc
        adc pitchHigh
        sta pitchHigh
pitchDone
        jsr frequency

        ; the registers, in the chip's order: pitch, width, control, envelope
        lda voiceRegisters,x
        tay
        lda frequencyLow
        sta registers,y
        lda frequencyHigh
        sta registers+1,y
        lda widthLow,x
        sta registers+2,y
        lda widthHigh,x
        sta registers+3,y
        sty scratch
        ldy waveIndex,x
        lda (waveForms),y
        ora resetBit
        sta control
        lda hardRestart         ; the gate: open from the note, unless a hard restart or the
        bne ++                  ; instrument's gate time has closed it
        lda gate,x
        beq ++
        lda gateTicks,x
        beq +
        lda ticksSince,x
        cmp gateTicks,x
        bcs ++
+       lda control
        ora #gateBit
        sta control
++      ldy scratch
        lda control
        sta registers+4,y
        lda #0
        ldx hardRestart
        bne +
        ldx voiceIndex
        lda attackDecay,x
+       sta registers+5,y
        lda #0
        ldx hardRestart
        bne +
        ldx voiceIndex
        lda sustainRelease,x
+       sta registers+6,y
        ldx voiceIndex

        ; the state moves on
        lda hasPulse,x
        cmp #noPulse
        beq +
        jsr stepPulse
+       lda ticksSince,x
        cmp vibratoDelay,x
        bcc +
        jsr stepVibrato
+       jsr glideStep
        ldy arpeggioStep,x
        iny
        cpy #3
        bne +
        ldy #0
+       tya
        sta arpeggioStep,x
        inc ticksSince,x        ; held at 255
        bne +
        dec ticksSince,x
+       ldy waveIndex,x         ; the next wave step, through a jump
        iny
        lda (waveForms),y
        cmp #waveJump
        bne +
        lda (waveNotes),y
        tay
+       tya
        sta waveIndex,x
        rts

voiceBits       !byte 1, 2, 4
voiceRegisters  !byte 0, 7, 14

; frequencyLow/High = table[pitchHigh] + (table[pitchHigh + 1] - table[pitchHigh]) × pitchLow / 256
frequency
        ldy pitchHigh
        lda frequencyTableLow,y
        sta frequencyLow
        lda frequencyTableHigh,y
        sta frequencyHigh
        lda pitchLow
        beq ++
        sta factor
        lda frequencyTableLow+1,y
        sec
        sbc frequencyLow
        sta wayLow
        lda frequencyTableHigh+1,y
        sbc frequencyHigh
        sta wayHigh
        lda #0                  ; product = way × factor, 24 bits, shifted in from the top
        sta productHigh
        sta productMiddle
        sta productLow
        ldy #8
-       lsr factor
        bcc +
        lda productMiddle
        clc
        adc wayLow
        sta productMiddle
        lda productHigh
        adc wayHigh
        sta productHigh
+       ror productHigh
        ror productMiddle
        ror productLow
        dey
        bne -
        lda frequencyLow
        clc
        adc productMiddle
        sta frequencyLow
        lda frequencyHigh
        adc productHigh
        sta frequencyHigh
++      rts

; The pulse program of voice X, a tick on: add N S (S a tick for N ticks), set W, jump I.
stepPulse
        ldy pulseEntry,x
        lda (pulseA),y
        cmp #pulseJump
        bne +
        lda (pulseB),y
        sta pulseEntry,x
        tay
        lda (pulseA),y
+       cmp #pulseSetBit
        bcc pulseAdd
        and #$0f                ; set W
        sta widthHigh,x
        lda (pulseB),y
        sta widthLow,x
        inc pulseEntry,x
        rts
pulseAdd
        sta scratch             ; N
        lda (pulseB),y
        bmi +
        clc
        adc widthLow,x
        sta widthLow,x
        lda widthHigh,x
        adc #0
        jmp ++
+       clc
        adc widthLow,x
        sta widthLow,x
        lda widthHigh,x
        adc #$ff
++      and #$0f
        sta widthHigh,x
        inc pulseDone,x
        lda pulseDone,x
        cmp scratch
        bcc +
        lda #0
        sta pulseDone,x
        inc pulseEntry,x
+       rts

; The vibrato of voice X: a step a tick, turning at either limit.
stepVibrato
        lda vibratoFalling,x
        bne falling
        lda vibratoLow,x        ; rising: v += step; at or over the limit it turns there
        clc
        adc vibratoStepLow,x
        sta vibratoLow,x
        lda vibratoHigh,x
        adc vibratoStepHigh,x
        sta vibratoHigh,x
        lda vibratoLow,x
        sec
        sbc vibratoLimitLow,x
        lda vibratoHigh,x
        sbc vibratoLimitHigh,x
        bmi +
        lda vibratoLimitLow,x
        sta vibratoLow,x
        lda vibratoLimitHigh,x
        sta vibratoHigh,x
        inc vibratoFalling,x
+       rts
falling lda vibratoLow,x        ; falling: v -= step; at or under -limit it turns there
        sec
        sbc vibratoStepLow,x
        sta vibratoLow,x
        lda vibratoHigh,x
        sbc vibratoStepHigh,x
        sta vibratoHigh,x
        lda vibratoLow,x        ; v + limit <= 0?
        clc
        adc vibratoLimitLow,x
        sta scratch
        lda vibratoHigh,x
        adc vibratoLimitHigh,x
        bmi +
        bne ++
        lda scratch
        bne ++
+       lda #0                  ; v = -limit
        sec
        sbc vibratoLimitLow,x
        sta vibratoLow,x
        lda #0
        sbc vibratoLimitHigh,x
        sta vibratoHigh,x
        lda #0
        sta vibratoFalling,x
++      rts

; ---- glides: the voices' pitches, the cutoff and the volume ----------------------------------
; Glide X towards target over A ticks (0: at once): a whole step a tick, |target - value| / A,
; then the target itself on the last tick.
glideStart
        sta glideLeft,x
        cmp #0
        bne +
        lda targetLow
        sta glideLow,x
        lda targetHigh
        sta glideHigh,x
        rts
+       sta divisor
        lda targetLow
        sta glideTargetLow,x
        lda targetHigh
        sta glideTargetHigh,x
        lda targetLow           ; the distance and its sign
        sec
        sbc glideLow,x
        sta quotientLow
        lda targetHigh
        sbc glideHigh,x
        sta quotientHigh
        lda #0
        bcs +                   ; the target is the higher: no borrow
        lda #0
        sec
        sbc quotientLow
        sta quotientLow
        lda #0
        sbc quotientHigh
        sta quotientHigh
        lda #1
+       sta glideDown,x
        lda #0                  ; quotient = distance / divisor, 16 by 8 bits
        ldy #16
-       asl quotientLow
        rol quotientHigh
        rol
        bcs +
        cmp divisor
        bcc ++
+       sbc divisor
        inc quotientLow
++      dey
        bne -
        lda quotientLow
        sta glideSpeedLow,x
        lda quotientHigh
        sta glideSpeedHigh,x
        rts

; Glide X a tick on.
glideStep
        lda glideLeft,x
        bne +
        rts
+       lda glideDown,x
        bne +
        lda glideLow,x
        clc
        adc glideSpeedLow,x
        sta glideLow,x
        lda glideHigh,x
        adc glideSpeedHigh,x
        sta glideHigh,x
        jmp ++
+       lda glideLow,x
        sec
        sbc glideSpeedLow,x
        sta glideLow,x
        lda glideHigh,x
        sbc glideSpeedHigh,x
        sta glideHigh,x
++      dec glideLeft,x
        bne +
        lda glideTargetLow,x
        sta glideLow,x
        lda glideTargetHigh,x
        sta glideHigh,x
+       rts

; ---- the chip's row and registers ------------------------------------------------------------
startChipRow
        lda pendingFlags+chipTrack
        sta scratch
        lsr scratch             ; cutoff
        bcc +
        ldx #cutoffGlide
        lda pending+sCutoff*4+chipTrack
        sta targetLow
        lda pending+sCutoff*4+4+chipTrack
        sta targetHigh
        lda pending+sCutoff*4+8+chipTrack
        jsr glideStart
+       lsr scratch             ; resonance
        bcc +
        lda pending+sResonance*4+chipTrack
        sta resonance
+       lsr scratch             ; pass bands
        bcc +
        lda pending+sMode*4+chipTrack
        sta bands
+       lsr scratch             ; volume
        bcc +
        ldx #volumeGlide
        lda pending+sVolume*4+chipTrack
        sta targetLow
        lda #0
        sta targetHigh
        lda pending+sVolume*4+4+chipTrack
        jsr glideStart
+       rts

; The filter and the volume: the cutoff's 11 bits from its 1/32 steps, the resonance with the
; filtered voices, the pass bands with the volume; then both glides move on.
writeChip
        lda glideLow+cutoffGlide
        lsr
        lsr
        lsr
        lsr
        lsr
        sta registers+$15
        lda glideHigh+cutoffGlide
        sta registers+$16
        lda resonance
        ora route
        sta registers+$17
        lda glideLow+volumeGlide
        lsr
        lsr
        lsr
        lsr
        ora bands
        sta registers+$18
        ldx #cutoffGlide
        jsr glideStep
        ldx #volumeGlide
        jmp glideStep

        !text "QUOREL INVITATION. MUSIC BY TESSELMOP, BRASSFIG & ULVO. "
        !text "LICENSED UNDER CC BY 4.0.", 0

; ---- the frequency table: C-0 up, PAL ----------------------------------------------------------
        !source "frequencies.asm"

; ---- the songs ---------------------------------------------------------------------------------
songs   !word intro, music
        !source "intro.asm"
        !source "music.asm"

; ---- the routine's state, cleared by init ----------------------------------------------------
registers       !fill 25        ; the next frame of the chip's registers
written         !fill 25        ; what the chip holds, as init leaves it: all zero
state
silent          !byte 0
sub             !byte 0
row             !word 0
finished        !byte 0
route           !byte 0
resonance       !byte 0
bands           !byte 0
patternLow      !fill tracks
patternHigh     !fill tracks
orderLow        !fill tracks
orderHigh       !fill tracks
transpose       !fill tracks
waitRows        !fill tracks
trackOver       !fill tracks
pendingKind     !fill tracks
pendingFlags    !fill tracks
pendingNote     !fill tracks
pendingInstrument !fill tracks
pending         !fill slots * tracks
voiceInstrument !fill 3
hasPulse        !fill 3
pulseRun        !fill 3
pulseEntry      !fill 3
pulseDone       !fill 3
widthLow        !fill 3
widthHigh       !fill 3
attackDecay     !fill 3
sustainRelease  !fill 3
waveIndex       !fill 3
filtered        !fill 3
gateTicks       !fill 3
gate            !fill 3
ticksSince      !fill 3
arpeggioA       !fill 3
arpeggioB       !fill 3
arpeggioStep    !fill 3
vibratoDelay    !fill 3
vibratoLimitLow !fill 3
vibratoLimitHigh !fill 3
vibratoStepLow  !fill 3
vibratoStepHigh !fill 3
vibratoLow      !fill 3
vibratoHigh     !fill 3
vibratoFalling  !fill 3
jumpRange       !fill 3
jumpModulus     !fill 3
random          !fill 3
glideLow        !fill 5
glideHigh       !fill 5
glideTargetLow  !fill 5
glideTargetHigh !fill 5
glideSpeedLow   !fill 5
glideSpeedHigh  !fill 5
glideDown       !fill 5
glideLeft       !fill 5
stateSize = * - state
; scratch of one tick
ticksPerRow     !byte 0
rows            !word 0
hardRestart     !byte 0
resetBit        !byte 0
control         !byte 0
pitchLow        !byte 0
pitchHigh       !byte 0
frequencyLow    !byte 0
frequencyHigh   !byte 0
factor          !byte 0
wayLow          !byte 0
wayHigh         !byte 0
productLow      !byte 0
productMiddle   !byte 0
productHigh     !byte 0
targetLow       !byte 0
targetHigh      !byte 0
divisor         !byte 0
quotientLow     !byte 0
quotientHigh    !byte 0
scratch         !byte 0
readAt          !byte 0
slotAt          !byte 0
valuesLeft      !byte 0
voiceIndex      !byte 0
; init's
latchLow        !byte 0         ; the song's timer rate
latchHigh       !byte 0
lastReading     !byte 0         ; the frame search
collecting      !byte 0
firstLow        !byte 0
lineShift       !byte 0
nearest         !byte 0
wholeLow        !byte 0
wholeHigh       !byte 0
frameLow        !byte 0
frameHigh       !byte 0
