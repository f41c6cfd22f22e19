; Stands in for the game: shows the Vorrisk level code it was started with, notes it in
; LASTCODE.TXT, waits for a key and returns to DOS, as the game does. A DOS program,
; assembled with nasm -f bin into ZELKOR.COM.
        org 100h

        ; The command tail: its length at 80h, its text from 81h, after leading blanks.
        mov si, 81h
        xor cx, cx
        mov cl, [80h]
skip:   jcxz noted
        cmp byte [si], ' '
        jne noted
        inc si
        dec cx
        jmp skip
noted:  mov [code], si
        mov [length], cx

        mov ah, 3Ch             ; create LASTCODE.TXT
        xor cx, cx
        mov dx, file
        int 21h
        jc failed
        mov bx, ax
        mov ah, 40h             ; the code and a line end
        mov cx, [length]
        mov dx, [code]
        int 21h
        mov ah, 40h
        mov cx, 2
        mov dx, lineEnd
        int 21h
        mov ah, 3Eh
        int 21h

        mov ah, 09h
        mov dx, title
        int 21h
        mov ah, 40h             ; the code, to standard output
        mov bx, 1
        mov cx, [length]
        mov dx, [code]
        int 21h
        mov ah, 09h
        mov dx, prompt
        int 21h

        xor ah, ah              ; a key
        int 16h
        mov ax, 4C00h
        int 21h
failed: mov ax, 4C01h
        int 21h

file    db 'LASTCODE.TXT', 0
lineEnd db 13, 10
title   db 13, 10, '  Demo game', 13, 10, '  Vorrisk level code: $'
prompt  db 13, 10, 13, 10, 'Press any key to return to DOS.', 13, 10, '$'
code    dw 0
length  dw 0
