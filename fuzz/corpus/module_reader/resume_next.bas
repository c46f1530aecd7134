Sub Guarded()
    On Error Resume Next
    Kill "x"
End Sub
Static Sub Counter()
    n = n + 1
End Sub
