Attribute VB_Name = "Billing"
Option Explicit

Public Function Total(ByVal a As Long) As Long
    Total = a * 2
End Function

Private Sub Reset()
    Dim i As Integer
End Sub
