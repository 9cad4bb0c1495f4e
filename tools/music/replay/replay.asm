; The soundtrack's replay routine: plays the register streams that the sequencer makes from the
; song texts, one record of register writes per timer tick. Assembled with ACME into a C64
; program that loads at $1000; the PSID header calls init with the subtune number - 1 in A
; (0: the intro, 1: the main track) and play on every CIA timer interrupt.
;
; A stream starts with the CIA 1 timer A latch for its tempo (low byte first), then holds
; records:
;   REG VALUE ...   write VALUE to $D400 + REG (REG 0-24)
;   $80 + N         the record ends; the next N ticks write nothing
;   $FF             the tune is over; play stays here and writes nothing more

        sid        = $d400
        sidLast    = $18        ; the last register a tune writes: mode and volume
        timerLow   = $dc04      ; CIA 1 timer A latch
        timerHigh  = $dc05
        streamPtr  = $fb        ; zero page pointer to the next byte of the stream
        banks      = $01        ; the CPU port: which ROMs hide the RAM
        basicOff   = $36        ; RAM at $A000-$BFFF, I/O and the kernal left as they are
        endMark    = $ff
        idleMask   = $7f
        vicControl = $d011      ; VIC-II control: bit 4 shows the screen
        screenOff  = $0b        ; the usual value with bit 4 clear: no character fetches

        * = $1000

        jmp init
        jmp play

; The streams run on past $A000, where the BASIC ROM lies over the RAM: init and play switch
; it out while they read, and put back what the player had.
init
        ldx banks
        stx savedBanks
        ldx #basicOff
        stx banks
        jsr start
        lda savedBanks
        sta banks
        rts

play
        lda banks
        sta savedBanks
        lda #basicOff
        sta banks
        jsr tick
        lda savedBanks
        sta banks
        rts

; Chooses the subtune's stream, silences the chip and sets the timer to the stream's tempo.
; It also blanks the screen: while the screen shows, the video chip takes the bus for 40
; cycles on every eighth raster line, and the timer, which runs at the tune's own tempo and
; not with the raster, would have each tick's writes land up to 40 cycles late by where the
; beam is. How late would then hang on when the player started the machine, and the noise and
; the envelopes, which follow the writes to the cycle, would sound different in every player.
start
        ldx #screenOff
        stx vicControl
        asl
        tax
        lda streams,x
        sta streamPtr
        lda streams+1,x
        sta streamPtr+1
        lda #0
        sta idleTicks
        ldy #sidLast
-       sta sid,y
        dey
        bpl -
        ldy #0
        lda (streamPtr),y
        sta timerLow
        iny
        lda (streamPtr),y
        sta timerHigh
        lda #2                  ; the records start after the latch
        jmp advance

; One tick: waits out an idle stretch, or writes the next record to the chip.
tick
        lda idleTicks
        beq record
        dec idleTicks
        rts
record
        ldy #0
nextWrite
        lda (streamPtr),y
        bmi recordEnd           ; register numbers are below $80, markers above
        tax
        iny
        lda (streamPtr),y
        sta sid,x
        iny
        bne nextWrite           ; a record is far shorter than 256 bytes
recordEnd
        cmp #endMark
        beq done                ; the end: stay on it
        and #idleMask
        sta idleTicks
        iny
        tya
advance
        clc
        adc streamPtr
        sta streamPtr
        bcc done
        inc streamPtr+1
done
        rts

idleTicks
        !byte 0
savedBanks
        !byte 0

        !text "QUOREL 2021 INVITATION. MUSIC (C) 2021 TESSELMOP, BRASSFIG, ULVO. "
        !text "LICENSED UNDER CC BY 4.0.", 0

streams
        !word introStream, mainStream
introStream
        !binary "intro.regs"
mainStream
        !binary "music.regs"
