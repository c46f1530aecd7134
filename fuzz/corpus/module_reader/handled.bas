Sub First()
    On Error GoTo err_32767
    x = 1
    Exit Sub
err_32767:
    MsgBox "Refer to Error number 32767 " & Error$ , 0,"Demo"
    Exit Sub
End Sub
