#If Win32 Then
Private Sub Both(ByVal a As Long)
#Else
Private Sub Both(ByVal a As Integer)
#End If
    a = 0
End Sub
